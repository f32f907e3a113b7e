/*
 * Prints what a block holds to standard output. PrintListing merges the scan into a store catalog
 * and channel map the way the options dialog does. It then prints one row per scanned store, the
 * stores not offered, the block's channels and the store of each kind the dialog would choose.
 * PrintSorts prints, for each spike store, the sort names found in the block, or the failure's
 * words when they cannot be listed.
 */
#include "cli/BlockListing.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/batch/BlockSorts.h"
#include "engine/conversion/StoreChoiceCheck.h"
#include "formats/tdt/SampleFormat.h"
#include "formats/tdt/StoreCode.h"
#include "platform/FileNameEncoding.h"
#include "platform/FileSystem.h"

namespace {

// The kind column's word; the default covers Other and any value not named.
const char* KindName(StoreKind kind) {
    switch (kind) {
    case StoreKind::Spike:
        return "spike";
    case StoreKind::Event:
        return "event";
    case StoreKind::Lfp:
        return "lfp";
    case StoreKind::Scalar:
        return "scalar";
    default:
        return "other";
    }
}

// At most this many stores of other types are named; an index that names more is not what a
// recording makes, and naming them all would bury the listing.
constexpr size_t kUnofferedStoresNamed = 16;

} // namespace

void PrintListing(const std::string& block, const BlockIndexScan& scan) {
    // The choices as the options dialog offers them.
    StoreCatalog catalog;
    // MergeBlockScan fills a channel selection as well, which the listing has no use for.
    std::map<uint16_t, bool> channels;
    MergeBlockScan(scan, catalog, channels);

    std::printf("Block %s\n\n", block.c_str());
    std::printf("%-6s %-6s %-9s %12s %10s  %s\n", "store", "kind", "format", "rate (Hz)", "records",
                "channels");
    for (const auto& [code, store] : scan.Stores) {
        const StoreKind kind = StoreKindOf(store.Info.Type);
        // A non-null onset store marks this as an offset store. It is listed as "offset" in place
        // of its own kind.
        const StoreInfo* onsets = catalog.OnsetStoreOf(store.Info);
        // An offset store's records name its onset store where others have their channel.
        const std::string what =
            onsets != nullptr
                ? "(offsets of " + StoreCodeBytes(onsets->Code) + ", exported with it)"
            : kind == StoreKind::Scalar ? "(not exported: no PLX channel holds scalars)"
                                        : ChannelRanges(store.Channels);
        // %12.7g keeps seven significant digits, so 24414.0625 Hz prints as 24414.06. The cast
        // matches %llu whatever type RecordCount has.
        std::printf("%-6s %-6s %-9s %12.7g %10llu  %s%s\n", StoreCodeBytes(code).c_str(),
                    onsets != nullptr ? "offset" : KindName(kind),
                    SampleFormatName(store.Info.Format).c_str(),
                    static_cast<double>(store.Info.Frequency),
                    static_cast<unsigned long long>(store.RecordCount), what.c_str(),
                    store.InChannelFiles ? "  (samples in .sev files)" : "");
    }
    if (scan.Stores.empty()) {
        std::printf("(no snippet, strobe, stream or scalar stores)\n");
    }
    const std::vector<StoreInfo>& unoffered = scan.UnofferedStores;
    // Above 16 stores only the count is printed.
    if (unoffered.size() > kUnofferedStoresNamed) {
        std::printf("\nStores of other types, not offered: %zu\n", unoffered.size());
    } else if (!unoffered.empty()) {
        std::vector<uint32_t> codes;
        for (const StoreInfo& store : unoffered) {
            codes.push_back(store.Code);
        }
        // Sorted by the numeric value of their codes, so the list comes out in the same order
        // whatever order the scan found them in.
        std::sort(codes.begin(), codes.end());
        std::string names;
        for (uint32_t code : codes) {
            names += (names.empty() ? "" : ", ") + StoreCodeBytes(code);
        }
        std::printf("\nStores of other types, not offered: %s\n", names.c_str());
    }
    std::printf("\nChannels: %s\n", ChannelRanges(scan.Channels).c_str());
    // What the options dialog would choose: the first store of each kind offered in code order.
    std::printf("Chosen by default:");
    for (StoreKind kind : {StoreKind::Spike, StoreKind::Event, StoreKind::Lfp}) {
        // A code of 0 means no store of that kind was offered, printed as "none".
        const uint32_t code = FirstStoreOfKind(catalog, kind).Code;
        std::printf(" %s %s", KindName(kind), code ? StoreCodeBytes(code).c_str() : "none");
    }
    std::printf("\n");
}

void PrintSorts(const wxString& block, const BlockIndexScan& scan) {
    for (const auto& [code, store] : scan.Stores) {
        if (StoreKindOf(store.Info.Type) != StoreKind::Spike) {
            continue;
        }
        const ResultOr<std::vector<wxString>> sorts =
            SortNamesOf(SystemFileSystem(), block, StoreCodeToText(code));
        // A failure is reported for this store only, and the loop goes on with the next spike
        // store.
        if (!sorts) {
            std::printf("Sorts of %s: %s\n", StoreCodeBytes(code).c_str(),
                        FileNameBytes(sorts.Failure().Words()).c_str());
            continue;
        }
        std::string names;
        for (const wxString& name : sorts.Value()) {
            names += (names.empty() ? "" : ", ") + FileNameBytes(name);
        }
        // "none" when the store was listed without error but has no sorts.
        std::printf("Sorts of %s: %s\n", StoreCodeBytes(code).c_str(),
                    names.empty() ? "none" : names.c_str());
    }
}
