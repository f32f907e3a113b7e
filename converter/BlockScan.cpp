#include "converter/BlockScan.h"

#include <deque>
#include <vector>

#include <wx/file.h>

#include "tank/DiskFile.h"
#include "tank/IndexReader.h"

StoreKind StoreKindOf(int32_t recordType) {
    switch (recordType) {
    case Snip:
        return StoreKind::Spike;
    case StrobeOn:
    case StrobeOff:
        return StoreKind::Event;
    case Stream:
        return StoreKind::Lfp;
    default:
        return StoreKind::Other;
    }
}

namespace {
// A store met by the scan, with the channels its set already holds: an index has millions of
// records but few stores and channels, so most records need neither a tree walk nor an insert.
struct StoreSlot {
    uint32_t Code;
    ScannedStore* Store;
    std::vector<bool> KnownChannels;
};
} // namespace

BlockIndexScan ScanBlockIndex(const wxString& tsqPath) {
    BlockIndexScan scan;
    wxFile file;
    if (!OpenDiskFileForReading(file, tsqPath)) {
        return scan;
    }
    scan.Opened = true;
    std::deque<StoreSlot> slots; // pointers to its elements stay valid as it grows
    std::vector<bool> knownChannels(65536);
    IndexReader reader(file);
    TankIndexRecord record;
    while (reader.Next(record)) {
        // Codes 0 to 2 are the recording system's own (header, start and stop marks).
        if (record.Code <= 2) {
            continue;
        }
        const auto code = static_cast<uint32_t>(record.Code);
        StoreSlot* slot = nullptr;
        for (StoreSlot& candidate : slots) {
            if (candidate.Code == code) {
                slot = &candidate;
                break;
            }
        }
        if (!slot) {
            // The first record of each store defines it.
            ScannedStore& store = scan.Stores[code];
            store.Info.Type = record.Type;
            store.Info.Code = code;
            store.Info.Format = record.DataFormat;
            store.Info.Frequency = record.Frequency;
            slot = &slots.emplace_back(StoreSlot{code, &store, std::vector<bool>(65536)});
        }
        ++slot->Store->RecordCount;
        if (record.Channel != 0 && !slot->KnownChannels[record.Channel]) {
            slot->KnownChannels[record.Channel] = true;
            slot->Store->Channels.insert(record.Channel);
            if (!knownChannels[record.Channel]) {
                knownChannels[record.Channel] = true;
                scan.Channels.insert(record.Channel);
            }
        }
    }
    scan.ReadFailed = reader.ReadFailed();
    return scan;
}

void MergeBlockScan(const BlockIndexScan& scan, std::map<uint32_t, StoreInfo>& storeTable,
                    std::map<uint16_t, bool>& channelSelection) {
    for (const auto& [code, store] : scan.Stores) {
        storeTable.try_emplace(code, store.Info);
    }
    for (uint16_t channel : scan.Channels) {
        channelSelection.try_emplace(channel, true);
    }
}

StoreInfo FirstStoreOfKind(const std::map<uint32_t, StoreInfo>& storeTable, StoreKind kind) {
    for (const auto& [code, info] : storeTable) {
        if (StoreKindOf(info.Type) == kind) {
            return info;
        }
    }
    return StoreInfo{};
}
