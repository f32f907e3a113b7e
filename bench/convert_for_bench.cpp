// Converts a block into the PLX file beside its folder with every store and channel, the way a
// user exports a block for sorting, so the transfer benchmark has a PLX file that pairs with
// the block's index.

#include <cstdio>

#include <wx/init.h>

#include "engine/conversion/BlockScan.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/progress/ProgressSink.h"
#include "formats/tdt/BlockFolder.h"

namespace {
class SilentProgress : public ProgressSink {
protected:
    void ShowFilePercent(int32_t) override {}
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: convert_for_bench BLOCKFOLDER\n");
        return 2;
    }
    wxInitializer toolkit;
    ConversionSettings settings;
    settings.BlockPath = wxString(argv[1]);
    settings.TsqPath = FindFirstBlockFile(settings.BlockPath, "*.tsq");
    settings.TevPath = FindFirstBlockFile(settings.BlockPath, "*.tev");
    settings.PlxPath = PlxPathForBlock(settings.BlockPath);
    const BlockIndexScan scan = ScanBlockIndex(settings.TsqPath);
    StoreCatalog stores;
    MergeBlockScan(scan, stores, settings.ChannelSelection);
    for (const auto& [code, store] : stores.Offered()) {
        StoreInfo* slot = nullptr;
        switch (StoreKindOf(store.Type)) {
        case StoreKind::Spike:
            slot = &settings.SpikeStore;
            break;
        case StoreKind::Lfp:
            slot = &settings.LfpStore;
            break;
        case StoreKind::Event:
            if (settings.EventStores.empty()) {
                settings.EventStores = {store};
            }
            break;
        case StoreKind::Scalar:
        case StoreKind::Other:
            break;
        }
        if (slot && slot->Code == 0) {
            *slot = store;
        }
    }
    SilentProgress progress;
    const ConversionResult result = ConvertBlock(settings, progress);
    if (!result.Completed) {
        std::fprintf(stderr, "conversion failed: %s\n",
                     static_cast<const char*>(result.Failure.utf8_str()));
        return 1;
    }
    std::printf("%s\n", static_cast<const char*>(settings.PlxPath.utf8_str()));
    return 0;
}
