#include "engine/conversion/BlockScan.h"

#include "engine/conversion/SevStoreFiles.h"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <utility>
#include <vector>

#include "base/FlatTable.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/IndexReader.h"
#include "platform/FileSystem.h"

namespace {

// A store while the scan runs.
struct StoreUnderScan {
    StoreInfo Info;
    uint64_t RecordCount = 0;
};

// The first record of a store, as the store's description.
StoreInfo DescribedBy(const TankIndexRecord& record) {
    StoreInfo info{record.Type, static_cast<uint32_t>(record.Code), record.DataFormat,
                   record.Frequency};
    if (record.Type == StrobeOff) {
        // Synapse names an epoc's onset store in its offset records' channel and sort code.
        info.OnsetCode =
            static_cast<uint32_t>(record.Channel) | static_cast<uint32_t>(record.SortCode) << 16;
    }
    return info;
}

// Whether the channels of a store's records are channels a user can choose: those of the
// stores whose records are exported per channel. Strobe records carry no channel (an offset
// store's carry its onset store's name there), nor do scalar stores export any.
bool OffersChannels(const StoreInfo& store) {
    const StoreKind kind = StoreKindOf(store.Type);
    return kind == StoreKind::Spike || kind == StoreKind::Lfp;
}

// The key of a channel of a store in one table for all stores: nothing is allocated per store,
// and channel 0, which is no channel, keeps the key from being 0 (a free slot).
uint64_t StoreChannelKey(size_t place, uint16_t channel) {
    return static_cast<uint64_t>(place) << 16 | channel;
}

// Offers the streams kept in .sev files beside the index: a store the index does not name comes
// in as the files describe it; one it names keeps its first record's description.
void AddChannelFileStores(FileSystem& files, const wxString& blockFolder, BlockIndexScan& scan) {
    const SevBlockFiles found = FindSevFiles(files, blockFolder);
    if (!found.Listing.Ok()) {
        // Its streams in .sev files cannot be offered: said, never taken for none (a failed read
        // of the index, said already, goes first).
        if (scan.Failure.Ok()) {
            scan.Failure = found.Listing;
        }
        return;
    }
    std::set<uint16_t> channels(scan.Channels.begin(), scan.Channels.end());
    for (const auto& [code, storeFiles] : found.Stores) {
        const bool unoffered =
            std::any_of(scan.UnofferedStores.begin(), scan.UnofferedStores.end(),
                        [code = code](const StoreInfo& store) { return store.Code == code; });
        if (unoffered || code == 0) {
            continue;
        }
        const auto [entry, isNew] = scan.Stores.try_emplace(code);
        ScannedStore& store = entry->second;
        if (isNew) {
            store.Info =
                StoreInfo{Stream, code, storeFiles.Format, static_cast<float>(storeFiles.Rate)};
        } else if (StoreKindOf(store.Info.Type) != StoreKind::Lfp) {
            continue; // the index says it is no stream
        }
        store.InChannelFiles = true;
        for (const auto& [channel, segments] : storeFiles.Channels) {
            store.Channels.insert(channel);
            channels.insert(channel);
        }
    }
    scan.Channels.assign(channels.begin(), channels.end());
}

} // namespace

BlockIndexScan ScanBlockIndex(const wxString& tsqPath, FileSystem& files) {
    BlockIndexScan scan;
    File file;
    if (const Result opened = files.OpenForReading(file, tsqPath); !opened) {
        scan.Failure = opened;
        return scan;
    }
    scan.Opened = true;

    // Offered stores in the order the index first names them; the table maps every code met to
    // its place among them, or to kUnoffered.
    constexpr uint32_t kUnoffered = static_cast<uint32_t>(-1);
    constexpr uint64_t kCodesReservedAtMost = uint64_t{1} << 20; // a table of 16 MB
    std::vector<StoreUnderScan> stores;
    FlatTable<uint32_t, uint32_t> placeOfCode;
    FlatTable<uint64_t> storeChannels;
    std::bitset<65536> channelsMet;
    // Records of one store mostly follow each other.
    uint32_t lastCode = 0;
    uint32_t lastPlace = kUnoffered;
    bool lastOffersChannels = false;

    IndexReader reader(file);
    // Room, from the start, for as many codes as an index of random bytes names (half its
    // records have a code above 2), so the table is not moved step by step as it fills. A real
    // index names a handful and pays only for clearing the table once; the cap keeps a huge
    // index's table at 16 MB.
    const auto codesExpected = static_cast<size_t>(
        std::min<uint64_t>(reader.Length() / sizeof(TankIndexRecord) / 2, kCodesReservedAtMost));
    placeOfCode.Reserve(codesExpected);
    scan.UnofferedStores.reserve(codesExpected); // address space only, until it is written
    TankIndexRecord record;
    while (reader.Next(record)) {
        // Codes 0 to 2 are the recording system's own (header, start and stop marks).
        if (record.Code <= 2) {
            continue;
        }
        const auto code = static_cast<uint32_t>(record.Code);
        if (code != lastCode) {
            const auto [slot, isNew] = placeOfCode.FindOrInsert(code);
            uint32_t& place = placeOfCode.ValueAt(slot);
            if (isNew) {
                // The first record of each store defines it.
                const StoreInfo info = DescribedBy(record);
                if (StoreKindOf(record.Type) == StoreKind::Other) {
                    place = kUnoffered;
                    scan.UnofferedStores.push_back(info);
                } else {
                    // Fewer than 2^32 - 1 stores: each takes 32 bytes here.
                    place = static_cast<uint32_t>(stores.size());
                    stores.push_back({info, 0});
                }
            }
            lastCode = code;
            lastPlace = place;
            lastOffersChannels = place != kUnoffered && OffersChannels(stores[place].Info);
        }
        if (lastPlace == kUnoffered) {
            continue;
        }
        if (record.Channel != 0 && lastOffersChannels) {
            channelsMet.set(record.Channel);
        }
        ++stores[lastPlace].RecordCount;
        if (record.Channel != 0) {
            storeChannels.FindOrInsert(StoreChannelKey(lastPlace, record.Channel));
        }
    }
    scan.ReadFailed = reader.ReadFailed();
    scan.Failure = reader.Failure();

    // The result is ordered by code, and built in that order: each insertion is at the end.
    std::vector<std::pair<uint32_t, uint32_t>> byCode; // code, place
    byCode.reserve(stores.size());
    for (size_t place = 0; place < stores.size(); ++place) {
        byCode.emplace_back(stores[place].Info.Code, static_cast<uint32_t>(place));
    }
    std::sort(byCode.begin(), byCode.end());
    std::vector<size_t> rankOfPlace(stores.size());
    std::vector<std::set<uint16_t>*> channelsOfRank;
    channelsOfRank.reserve(stores.size());
    for (const auto& [code, place] : byCode) {
        ScannedStore& store =
            scan.Stores.emplace_hint(scan.Stores.end(), code, ScannedStore{})->second;
        store.Info = stores[place].Info;
        store.RecordCount = stores[place].RecordCount;
        rankOfPlace[place] = channelsOfRank.size();
        channelsOfRank.push_back(&store.Channels);
    }
    std::vector<uint64_t> channelKeys = storeChannels.Keys();
    for (uint64_t& key : channelKeys) {
        key = StoreChannelKey(rankOfPlace[key >> 16], static_cast<uint16_t>(key));
    }
    std::sort(channelKeys.begin(), channelKeys.end());
    for (uint64_t key : channelKeys) {
        std::set<uint16_t>& channels = *channelsOfRank[key >> 16];
        channels.emplace_hint(channels.end(), static_cast<uint16_t>(key));
    }
    for (size_t channel = 1; channel < channelsMet.size(); ++channel) {
        if (channelsMet.test(channel)) {
            scan.Channels.push_back(static_cast<uint16_t>(channel));
        }
    }
    for (auto& [code, store] : scan.Stores) {
        store.InChannelFiles = IsChannelFileStream(store.Info.Type);
    }
    AddChannelFileStores(files, TankFolderOf(tsqPath), scan);
    return scan;
}

void MergeBlockScan(const BlockIndexScan& scan, StoreCatalog& stores,
                    std::map<uint16_t, bool>& channelSelection) {
    for (const auto& [code, scanned] : scan.Stores) {
        stores.Add(scanned.Info);
    }
    stores.ExpectUnoffered(scan.UnofferedStores.size());
    for (const StoreInfo& store : scan.UnofferedStores) {
        stores.Add(store);
    }
    // Channels come in ascending order: each goes in just before the one after the last.
    auto channel = channelSelection.begin();
    for (uint16_t number : scan.Channels) {
        channel = std::next(channelSelection.try_emplace(channel, number, true));
    }
}
