// The conversion of a block whose stream lies in .sev files, from arbitrary .sev files, logs,
// .Tbk and index bytes (SevBlockInput.h), the stream chosen as the options dialog chooses it from
// the block's scan.
//
// Beyond not crashing: the conversion completes; the PLX file parses back and its counts agree
// with its data blocks; where no index record of the chosen store is a plain stream record (one
// the .tev could hold), every continuous block is of a channel a .sev file's name gives, and
// where the index has no record of the store at all, each channel's blocks hold at most 256
// samples and follow in time; a line of the report is never empty; only the PLX file is left
// beside the block; progress never goes back, and ends at 100 where samples were read from .sev
// files; failed checks are only those the conversion states.

#include <map>
#include <set>
#include <stdexcept>

#include "FuzzSupport.h"
#include "PlxCounts.h"
#include "PlxFile.h"
#include "SevBlockInput.h"
#include "engine/conversion/BlockScan.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/SevStreamWriter.h"
#include "formats/tdt/SevStore.h"
#include "formats/tdt/StoreCode.h"

namespace {
int64_t Ticks(const PL_DataBlockHeader& header) {
    return static_cast<int64_t>(static_cast<uint64_t>(header.TimeStampHigh) << 32 |
                                header.TimeStampLow);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string tank = fuzz::ScratchFolder() + "/" + SevBlockInput::kTank;
    static const std::string block = tank + "/" + SevBlockInput::kBlock;
    fuzz::ResetFolder(tank);
    fuzz::ResetFolder(block);

    fuzz::InputReader input(data, size);
    const auto header = input.Take<SevBlockInput::Header>();
    const std::vector<uint8_t> index = input.TakeBytes(header.IndexBytes);
    std::map<std::string, std::vector<uint8_t>> files;
    while (input.Left() > 0) {
        const auto file = input.Take<SevBlockInput::File>();
        files[SevBlockInput::kNames[file.Name % SevBlockInput::kNameCount]] =
            input.TakeBytes(file.Bytes);
    }
    const std::string stem = block + "/" + SevBlockInput::kTank + "_" + SevBlockInput::kBlock;
    fuzz::WriteFile(stem + ".tsq", index);
    fuzz::WriteFile(stem + ".tev", std::vector<uint8_t>{});
    std::set<uint16_t> namedChannels;
    for (const auto& [name, bytes] : files) {
        fuzz::WriteFile(block + "/" + name, bytes);
        namedChannels.insert(SevBlockInput::ChannelOfName(name));
    }

    // As the options dialog sets up a block: its scan, the first stream (or the other store),
    // and the scan's channels, some switched off.
    ConversionSettings settings;
    settings.BlockPath = fuzz::ToWx(block);
    settings.TsqPath = fuzz::ToWx(stem + ".tsq");
    settings.TevPath = fuzz::ToWx(stem + ".tev");
    settings.PlxPath = fuzz::ToWx(block + ".plx");
    const BlockIndexScan scan = ScanBlockIndex(settings.TsqPath);
    FUZZ_REQUIRE(scan.Opened && scan.Failure.Ok(), scan.Failure.Words().ToStdString());
    StoreCatalog table;
    MergeBlockScan(scan, table, settings.ChannelSelection);
    settings.LfpStore = FirstStoreOfKind(table, StoreKind::Lfp);
    if (header.Flags & 1) {
        settings.LfpStore = StoreInfo{Stream, StoreCodeFromBytes("RAW2"), 0, 0};
    }
    for (auto& [channel, selected] : settings.ChannelSelection) {
        if (channel >= 1 && channel <= 8 && (header.ChannelsOff >> (channel - 1) & 1)) {
            selected = false;
        }
    }
    settings.ConvertAllBlocks = (header.Flags & 2) != 0;

    fuzz::CheckedProgress progress;
    const ConversionResult result = ConvertBlock(settings, progress);
    if (!result.Completed) {
        // A block without what was chosen (the other store, a stream whose .sev files cannot
        // give a sample, ticked channels of no chosen store) fails before anything is written.
        FUZZ_REQUIRE(result.Failure.EndsWith("; no PLX file was written"),
                     result.Failure.ToStdString());
        FUZZ_REQUIRE(fuzz::FolderEntries(tank) == std::vector<std::string>{SevBlockInput::kBlock},
                     "a file left beside a block that failed");
        return 0;
    }
    fuzz::RequireKnownChecks(fuzz::kConversionChecks, {kConvertBlockFunction, "GetNPer"});
    FUZZ_REQUIRE(fuzz::FolderEntries(tank) ==
                     (std::vector<std::string>{SevBlockInput::kBlock,
                                               std::string(SevBlockInput::kBlock) + ".plx"}),
                 "a file left beside the block");
    for (const wxString& line : result.Warnings) {
        FUZZ_REQUIRE(!line.empty(), "an empty line in the report");
    }

    testkit::PlxFile plx;
    try {
        plx = testkit::PlxFile::Parse(fuzz::ReadFile(block + ".plx"));
    } catch (const std::exception& error) {
        fuzz::Broken("the PLX file does not parse back", error.what());
    }
    fuzz::CheckPlxCounts(plx, settings);

    bool plainRecords = false; // records of the store the .tev could hold
    bool anyRecords = false;
    for (const TankIndexRecord& record : fuzz::IndexRecords(index)) {
        if (settings.LfpStore.Code != 0 &&
            static_cast<uint32_t>(record.Code) == settings.LfpStore.Code) {
            plainRecords = plainRecords || (record.Type == Stream);
            anyRecords = anyRecords || record.Type == Stream || IsChannelFileStream(record.Type);
        }
    }
    if (plainRecords) {
        return 0; // its samples may come from the .tev, of any channel
    }
    std::map<int, int64_t> lastTicks;
    bool continuous = false;
    for (const testkit::PlxBlock& plxBlock : plx.Blocks) {
        const PL_DataBlockHeader& h = plxBlock.Header;
        if (h.BlockType != PlxContinuousBlock) {
            continue;
        }
        continuous = true;
        FUZZ_REQUIRE(namedChannels.count(static_cast<uint16_t>(h.Channel + 1)) == 1,
                     "a channel no .sev file's name gives: " + std::to_string(h.Channel + 1));
        if (!anyRecords) {
            FUZZ_REQUIRE(h.NumberOfWordsInWaveform <= static_cast<int>(kSevBlockSamples), "");
            const auto last = lastTicks.find(h.Channel);
            FUZZ_REQUIRE(last == lastTicks.end() || last->second <= Ticks(h),
                         "a channel's blocks go back in time");
            lastTicks[h.Channel] = Ticks(h);
        }
    }
    if (continuous) {
        FUZZ_REQUIRE(!progress.Shown.empty() && progress.Shown.back() == 100,
                     "the gauge did not end at 100");
    }
    return 0;
}
