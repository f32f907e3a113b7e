// The conversion of one block from arbitrary .tsq and .tev bytes, with settings taken from the
// input too. Input layout (ConvertInput.h): 40 bytes of settings, the index's length as a
// 32-bit number, the index's bytes, and the data file's bytes to the end.
//
// Beyond not crashing: the conversion completes (the files are all there and writable) unless the
// block lacks what the settings chose, and then it fails before anything is left beside it; the PLX
// file parses back record by record, with as many channel headers as its counts say, and its
// spike, event and sample counts agree with its data blocks; one spike block per Snip record of
// the chosen store and selected channel, in index order; only the PLX file is left beside the
// block; progress stays within 0..100, never goes back, never repeats, and ends at 100 when the
// index ends on a record it reports; failed checks are only those the conversion states.

#include <stdexcept>

#include "ConvertInput.h"
#include "FuzzSupport.h"
#include "PlxCounts.h"
#include "PlxFile.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/StoreCatalog.h"

namespace {
// The block, as a user reads its records, lacks what the settings chose: a chosen store has no
// record of its kind; a chosen stream's records say its samples lie in .sev files, of which the
// fuzzed block has none; or, with some channels unticked, a ticked one is on no record of the
// chosen spike or stream store.
bool LacksWhatWasChosen(const ConversionSettings& settings,
                        const std::vector<TankIndexRecord>& records) {
    std::vector<std::pair<const StoreInfo*, StoreKind>> chosen = {
        {&settings.SpikeStore, StoreKind::Spike}, {&settings.LfpStore, StoreKind::Lfp}};
    for (const StoreInfo& events : settings.EventStores) {
        chosen.emplace_back(&events, StoreKind::Event);
    }
    std::set<uint16_t> channelsOfChosen;
    bool channelsMatter = false;
    for (const auto& [store, kind] : chosen) {
        if (store->Code == 0) {
            continue;
        }
        bool met = false;
        bool inDataFile = false;     // a stream record whose samples lie in the .tev
        bool inMissingFiles = false; // one of a ticked channel whose samples lie in .sev files
        for (const TankIndexRecord& record : records) {
            if (static_cast<uint32_t>(record.Code) != store->Code ||
                StoreKindOf(record.Type) != kind) {
                continue;
            }
            met = true;
            const bool inSevFiles = kind == StoreKind::Lfp && record.Type != Stream;
            inDataFile = inDataFile || (kind == StoreKind::Lfp && !inSevFiles);
            inMissingFiles =
                inMissingFiles ||
                (inSevFiles && ConvertInput::ChannelSelected(settings, record.Channel));
            if (record.Channel != 0 && kind != StoreKind::Event) {
                channelsOfChosen.insert(record.Channel);
            }
        }
        if (!met || (inMissingFiles && !inDataFile)) {
            return true;
        }
        channelsMatter = channelsMatter || kind != StoreKind::Event;
    }
    bool narrowed = false;
    for (const auto& [channel, ticked] : settings.ChannelSelection) {
        narrowed = narrowed || !ticked;
    }
    if (settings.ConvertAllBlocks || !narrowed || !channelsMatter) {
        return false;
    }
    for (const auto& [channel, ticked] : settings.ChannelSelection) {
        if (ticked && channelsOfChosen.count(channel) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzz::ScratchFolder() + "/Tank";
    static const std::string block = folder + "/Block-1";
    fuzz::ResetFolder(folder); // no PLX file of an earlier input beside the block
    fuzz::ResetFolder(block);

    fuzz::InputReader input(data, size);
    const ConvertInput::Settings raw = input.Take<ConvertInput::Settings>();
    const uint32_t indexLength = input.Take<uint32_t>();
    const std::vector<uint8_t> index = input.TakeBytes(indexLength);
    const std::vector<uint8_t> samples = input.Rest();
    const std::vector<TankIndexRecord> records = fuzz::IndexRecords(index);

    ConversionSettings settings = ConvertInput::MakeSettings(raw, records);
    settings.BlockPath = fuzz::ToWx(block);
    settings.TsqPath = fuzz::ToWx(block + "/Tank_Block-1.tsq");
    settings.TevPath = fuzz::ToWx(block + "/Tank_Block-1.tev");
    settings.PlxPath = fuzz::ToWx(block + ".plx");
    fuzz::WriteFile(block + "/Tank_Block-1.tsq", index);
    fuzz::WriteFile(block + "/Tank_Block-1.tev", samples);

    fuzz::CheckedProgress progress;
    const ConversionResult result = ConvertBlock(settings, progress);
    const bool lacking = LacksWhatWasChosen(settings, records);
    if (!result.Completed) {
        FUZZ_REQUIRE(lacking && result.Problem.FailedStep() == Step::Check,
                     result.Failure.ToStdString());
        const std::vector<std::string> left = fuzz::FolderEntries(folder);
        std::string names;
        for (const std::string& name : left) {
            names += name + " ";
        }
        FUZZ_REQUIRE(left == std::vector<std::string>{"Block-1"},
                     "a file left beside a block that failed: " + names + "(" +
                         result.Failure.ToStdString() + ")");
        return 0;
    }
    FUZZ_REQUIRE(!lacking, "a block without what was chosen was converted");
    fuzz::RequireKnownChecks(fuzz::kConversionChecks, {kConvertBlockFunction, "GetNPer"});
    FUZZ_REQUIRE(fuzz::FolderEntries(folder) ==
                     (std::vector<std::string>{"Block-1", "Block-1.plx"}),
                 "a file left beside the block");
    // Records the export passes over are not reported; any other record is, so an index that
    // ends on one, with no fragment after it, ends the gauge at 100.
    const auto exportType = [](int32_t type) {
        return type == StrobeOn || type == StrobeOff || type == Stream || type == Snip;
    };
    if (!records.empty() && index.size() % sizeof(TankIndexRecord) == 0 &&
        !exportType(records.back().Type)) {
        FUZZ_REQUIRE(!progress.Shown.empty() && progress.Shown.back() == 100,
                     "the gauge did not end at 100");
    }

    testkit::PlxFile plx;
    try {
        plx = testkit::PlxFile::Parse(fuzz::ReadFile(block + ".plx"));
    } catch (const std::exception& error) {
        fuzz::Broken("the PLX file does not parse back", error.what());
    }
    fuzz::CheckPlxCounts(plx, settings);

    // Spike blocks stand for the Snip records of the chosen store and selected channels, in order.
    std::vector<std::pair<uint16_t, uint16_t>> expectedSpikes;
    for (const TankIndexRecord& record : records) {
        if (record.Type == Snip && settings.SpikeStore.Code != 0 &&
            static_cast<uint32_t>(record.Code) == settings.SpikeStore.Code &&
            ConvertInput::ChannelSelected(settings, record.Channel)) {
            expectedSpikes.emplace_back(record.Channel, record.SortCode);
        }
    }
    std::vector<std::pair<uint16_t, uint16_t>> spikes;
    for (const testkit::PlxBlock* spike : plx.SpikeBlocks()) {
        spikes.emplace_back(static_cast<uint16_t>(spike->Header.Channel),
                            static_cast<uint16_t>(spike->Header.Unit));
    }
    FUZZ_REQUIRE(spikes == expectedSpikes, "spike blocks do not follow the Snip records");
    return 0;
}
