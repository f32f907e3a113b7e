#include "converter/BlockScan.h"

#include <wx/file.h>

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

BlockIndexScan ScanBlockIndex(const wxString& tsqPath) {
    BlockIndexScan scan;
    wxFile file;
    if (!file.Open(tsqPath, wxFile::read)) {
        return scan;
    }
    scan.Opened = true;
    IndexReader reader(file);
    TankIndexRecord record;
    while (reader.Next(record)) {
        // Codes 0 to 2 are the recording system's own (header, start and stop marks).
        if (record.Code <= 2) {
            continue;
        }
        const auto code = static_cast<uint32_t>(record.Code);
        auto [entry, isNew] = scan.Stores.try_emplace(code);
        ScannedStore& store = entry->second;
        if (isNew) {
            store.Info.Type = record.Type;
            store.Info.Code = code;
            store.Info.Format = record.DataFormat;
            store.Info.Frequency = record.Frequency;
        }
        ++store.RecordCount;
        if (record.Channel != 0) {
            store.Channels.insert(record.Channel);
            scan.Channels.insert(record.Channel);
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
