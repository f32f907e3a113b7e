#include "converter/BlockScan.h"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <type_traits>
#include <utility>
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

// Open addressing over a power-of-two table of keys, where key 0 marks a free slot. The scan
// looks up every record in one, so a lookup costs one multiplication and, nearly always, one
// probe, whether the index holds three stores or a million (an index of random bytes names a new
// store in nearly every record). A table without values is a set and keeps only its keys.
template <typename Key, typename Value = void> class FlatTable {
    static constexpr bool kHasValues = !std::is_void_v<Value>;
    using Stored = std::conditional_t<kHasValues, Value, char>;

public:
    // The slot of the key, new or found; the flag tells whether the key was new. Slots stay
    // where they are until the next insertion.
    std::pair<size_t, bool> FindOrInsert(Key key) {
        if (2 * (m_used + 1) > m_keys.size()) {
            Grow();
        }
        const size_t mask = m_keys.size() - 1;
        for (size_t slot = Spread(key) & mask;; slot = (slot + 1) & mask) {
            if (m_keys[slot] == key) {
                return {slot, false};
            }
            if (m_keys[slot] == 0) {
                m_keys[slot] = key;
                ++m_used;
                return {slot, true};
            }
        }
    }

    Stored& ValueAt(size_t slot) { return m_values[slot]; }

    size_t Size() const { return m_used; }

    // The keys, in no particular order.
    std::vector<Key> Keys() const {
        std::vector<Key> keys;
        keys.reserve(m_used);
        for (Key key : m_keys) {
            if (key != 0) {
                keys.push_back(key);
            }
        }
        return keys;
    }

private:
    static size_t Spread(Key key) {
        // Fibonacci hashing: neighbouring codes and channels land far apart; the high bits are
        // folded down, as the mask keeps only low ones.
        const uint64_t hash = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(hash ^ (hash >> 32));
    }

    void Grow() {
        std::vector<Key> keys(m_keys.empty() ? 4 : 2 * m_keys.size(), Key{0});
        std::vector<Stored> values(kHasValues ? keys.size() : 0);
        const size_t mask = keys.size() - 1;
        for (size_t old = 0; old < m_keys.size(); ++old) {
            if (m_keys[old] == 0) {
                continue;
            }
            size_t slot = Spread(m_keys[old]) & mask;
            while (keys[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            keys[slot] = m_keys[old];
            if constexpr (kHasValues) {
                values[slot] = std::move(m_values[old]);
            }
        }
        m_keys = std::move(keys);
        m_values = std::move(values);
    }

    std::vector<Key> m_keys;
    std::vector<Stored> m_values;
    size_t m_used = 0;
};

// A store while the scan runs.
struct StoreUnderScan {
    StoreInfo Info;
    uint64_t RecordCount = 0;
};

// The key of a channel of a store in one table for all stores: nothing is allocated per store,
// and channel 0, which is no channel, keeps the key from being 0 (a free slot).
uint64_t StoreChannelKey(size_t place, uint16_t channel) {
    return static_cast<uint64_t>(place) << 16 | channel;
}

} // namespace

BlockIndexScan ScanBlockIndex(const wxString& tsqPath) {
    BlockIndexScan scan;
    wxFile file;
    if (!OpenDiskFileForReading(file, tsqPath)) {
        return scan;
    }
    scan.Opened = true;

    // Stores in the order the index first names them; the table maps a code to its place.
    std::vector<StoreUnderScan> stores;
    FlatTable<uint32_t, size_t> placeOfCode;
    FlatTable<uint64_t> storeChannels;
    std::bitset<65536> channelsMet;
    // Records of one store mostly follow each other.
    uint32_t lastCode = 0;
    size_t lastPlace = 0;

    IndexReader reader(file);
    TankIndexRecord record;
    while (reader.Next(record)) {
        // Codes 0 to 2 are the recording system's own (header, start and stop marks).
        if (record.Code <= 2) {
            continue;
        }
        const auto code = static_cast<uint32_t>(record.Code);
        if (stores.empty() || code != lastCode) {
            const auto [slot, isNew] = placeOfCode.FindOrInsert(code);
            size_t& place = placeOfCode.ValueAt(slot);
            if (isNew) {
                // The first record of each store defines it.
                place = stores.size();
                StoreUnderScan& store = stores.emplace_back();
                store.Info.Type = record.Type;
                store.Info.Code = code;
                store.Info.Format = record.DataFormat;
                store.Info.Frequency = record.Frequency;
            }
            lastCode = code;
            lastPlace = place;
        }
        ++stores[lastPlace].RecordCount;
        if (record.Channel != 0) {
            storeChannels.FindOrInsert(StoreChannelKey(lastPlace, record.Channel));
            channelsMet.set(record.Channel);
        }
    }
    scan.ReadFailed = reader.ReadFailed();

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
            scan.Channels.emplace_hint(scan.Channels.end(), static_cast<uint16_t>(channel));
        }
    }
    return scan;
}

void MergeBlockScan(const BlockIndexScan& scan, std::map<uint32_t, StoreInfo>& storeTable,
                    std::map<uint16_t, bool>& channelSelection) {
    // Both come in ascending order: each entry goes in just before the one after the last.
    auto store = storeTable.begin();
    for (const auto& [code, scanned] : scan.Stores) {
        store = std::next(storeTable.try_emplace(store, code, scanned.Info));
    }
    auto channel = channelSelection.begin();
    for (uint16_t number : scan.Channels) {
        channel = std::next(channelSelection.try_emplace(channel, number, true));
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
