// The options dialog's index scan (ScanBlockIndex and what the dialog does with its result) over
// arbitrary .tsq bytes. Input: the index file's bytes.
//
// Beyond not crashing: the offered stores with their record counts and channels, the stores of
// other types and the channels agree with a plain reading of the whole records; merging into tables
// keeps what is there; the preselected store of each kind is the first of that kind in code order.

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "FuzzSupport.h"
#include "engine/conversion/BlockScan.h"

namespace {
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchFolder() + "/scan.tsq";
    fuzz::WriteFile(path, data, size);
    const std::vector<TankIndexRecord> records =
        fuzz::IndexRecords(std::vector<uint8_t>(data, data + size));

    const BlockIndexScan scan = ScanBlockIndex(fuzz::ToWx(path));
    FUZZ_REQUIRE(scan.Opened && !scan.ReadFailed, "");

    std::map<uint32_t, ScannedStore> expected; // listed stores: offered and scalar ones
    size_t scalarStores = 0;
    std::vector<StoreInfo> unoffered;
    std::set<uint32_t> codesMet;
    std::set<uint16_t> channels;
    for (const TankIndexRecord& record : records) {
        if (record.Code <= 2) {
            continue;
        }
        const auto code = static_cast<uint32_t>(record.Code);
        const StoreInfo first{record.Type, code, record.DataFormat, record.Frequency};
        const bool isNew = codesMet.insert(code).second;
        if (isNew && StoreKindOf(record.Type) == StoreKind::Other) {
            unoffered.push_back(first);
            continue;
        }
        if (!isNew && expected.count(code) == 0) {
            continue; // a store of another type
        }
        ScannedStore& store = expected[code];
        if (isNew) {
            store.Info = first;
            scalarStores += StoreKindOf(record.Type) == StoreKind::Scalar;
        }
        ++store.RecordCount;
        if (record.Channel != 0) {
            store.Channels.insert(record.Channel);
            // Only snippet and stream stores offer their channels for selection.
            const StoreKind kind = StoreKindOf(store.Info.Type);
            if (kind == StoreKind::Spike || kind == StoreKind::Lfp) {
                channels.insert(record.Channel);
            }
        }
    }
    FUZZ_REQUIRE(scan.Stores.size() == expected.size(), "");
    for (const auto& [code, store] : expected) {
        const auto found = scan.Stores.find(code);
        FUZZ_REQUIRE(found != scan.Stores.end(), "store missing");
        const ScannedStore& got = found->second;
        FUZZ_REQUIRE(got.Info.Type == store.Info.Type && got.Info.Code == code &&
                         got.Info.Format == store.Info.Format &&
                         SameBits(got.Info.Frequency, store.Info.Frequency),
                     "a store not defined by its first record");
        FUZZ_REQUIRE(got.RecordCount == store.RecordCount, "");
        FUZZ_REQUIRE(got.Channels == store.Channels, "");
    }
    FUZZ_REQUIRE(scan.UnofferedStores.size() == unoffered.size(), "");
    for (size_t i = 0; i < unoffered.size(); ++i) {
        const StoreInfo& got = scan.UnofferedStores[i];
        FUZZ_REQUIRE(got.Type == unoffered[i].Type && got.Code == unoffered[i].Code &&
                         got.Format == unoffered[i].Format &&
                         SameBits(got.Frequency, unoffered[i].Frequency),
                     "an unoffered store not as its first record describes it");
    }
    FUZZ_REQUIRE(
        std::equal(scan.Channels.begin(), scan.Channels.end(), channels.begin(), channels.end()),
        "");

    // What the dialog does with a scan: merge it into its tables twice, the second time after the
    // user switched every channel off, and preselect the first store of each kind.
    StoreCatalog table;
    std::map<uint16_t, bool> selection;
    MergeBlockScan(scan, table, selection);
    FUZZ_REQUIRE(table.Size() == codesMet.size() &&
                     table.Offered().size() == expected.size() - scalarStores &&
                     selection.size() == channels.size(),
                 "");
    for (auto& [channel, selected] : selection) {
        FUZZ_REQUIRE(selected, "a new channel came in switched off");
        selected = false;
    }
    MergeBlockScan(scan, table, selection);
    FUZZ_REQUIRE(table.Size() == codesMet.size(), "a second merge added stores");
    for (const auto& [channel, selected] : selection) {
        FUZZ_REQUIRE(!selected, "a switched-off channel came back on");
    }
    for (uint32_t code : codesMet) {
        const StoreInfo* found = table.Find(code);
        FUZZ_REQUIRE(found != nullptr && found->Code == code, "a store met cannot be found");
    }
    for (StoreKind kind : {StoreKind::Spike, StoreKind::Event, StoreKind::Lfp}) {
        const StoreInfo first = FirstStoreOfKind(table, kind);
        for (const auto& [code, info] : table.Offered()) {
            // An offset store goes with its onset store, and is no choice of its own.
            if (StoreKindOf(info.Type) == kind && table.OnsetStoreOf(info) == nullptr) {
                FUZZ_REQUIRE(first.Code == code, "not the first store of its kind");
                break;
            }
        }
        FUZZ_REQUIRE(first.Code == 0 || StoreKindOf(first.Type) == kind, "");
    }
    fuzz::RequireKnownChecks({}, {});
    return 0;
}
