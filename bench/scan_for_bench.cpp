// Times what the options dialog does when a block path is typed: the scan of the block's index,
// the merge into the store table and channel selection, and the choice of the default stores.
// Prints, on one line, the median wall time in milliseconds of RUNS scans alone and of RUNS
// scans with the dialog's work, the stores found (offered or not) and the process's peak memory
// in megabytes.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/init.h>

#include "engine/conversion/BlockScan.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: scan_for_bench INDEXFILE [RUNS]\n");
        return 2;
    }
    wxInitializer toolkit;
    const wxString index(argv[1]);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;

    // The scan alone (what vorlend-cli --list needs), and the scan with what the dialog does
    // with it: the merge into its store catalog and channel selection, and the default stores.
    std::vector<double> scanMilliseconds;
    std::vector<double> dialogMilliseconds;
    size_t stores = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const BlockIndexScan scan = ScanBlockIndex(index);
        const auto scanned = std::chrono::steady_clock::now();
        {
            StoreCatalog storeTable;
            std::map<uint16_t, bool> channelSelection;
            MergeBlockScan(scan, storeTable, channelSelection);
            for (StoreKind kind : {StoreKind::Spike, StoreKind::Event, StoreKind::Lfp}) {
                FirstStoreOfKind(storeTable, kind);
            }
        }
        const auto end = std::chrono::steady_clock::now();
        if (!scan.Opened) {
            std::fprintf(stderr, "scan_for_bench: cannot open %s\n", argv[1]);
            return 1;
        }
        stores = scan.Stores.size() + scan.UnofferedStores.size();
        scanMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(scanned - start).count());
        dialogMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(end - start).count());
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.2f ms  %.2f ms  %zu stores  %.1f MB peak\n", median(scanMilliseconds),
                median(dialogMilliseconds), stores, static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
