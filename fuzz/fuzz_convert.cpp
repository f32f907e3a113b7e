// The conversion of one block from arbitrary .tsq and .tev bytes, with settings taken from the
// input too. Input layout (ConvertInput.h): 40 bytes of settings, the index's length as a
// 32-bit number, the index's bytes, and the data file's bytes to the end.
//
// Beyond not crashing: the conversion completes (the files are all there and writable); the PLX
// file parses back record by record, with as many channel headers as its counts say, and its
// spike, event and sample counts agree with its data blocks; one spike block per Snip record of
// the chosen store and selected channel, in index order; only the PLX file is left beside the
// block; progress stays within 0..100, never goes back, never repeats, and ends at 100 when the
// index ends on a record it reports; failed checks are only those the conversion states.

#include <map>
#include <set>
#include <stdexcept>

#include "ConvertInput.h"
#include "FuzzSupport.h"
#include "PlxFile.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/ConversionEngine.h"

namespace {
const std::vector<std::string> kConversionChecks = {
    "sizeof(PL_DataBlockHeader)==cnt",
    "wxInvalidOffset != i",
    "nBytesInWaveform==cnt",
    "0==db.format",
    "Uknown data format",
    "pl.NumberOfWordsInWaveform<=256",
};

void CheckCounts(const testkit::PlxFile& plx, const ConversionSettings& settings) {
    const PL_FileHeader& header = plx.Header;
    FUZZ_REQUIRE(header.Magic == kPlxMagic && header.FormatVersion == kPlxFormatVersion, "");
    std::map<std::pair<int, int>, int32_t> spikes;
    std::set<int> spikeChannels;
    std::set<int> continuousChannels;
    std::map<int, int64_t> continuousSamples;
    int32_t events = 0;
    for (const testkit::PlxBlock& block : plx.Blocks) {
        const PL_DataBlockHeader& h = block.Header;
        switch (h.BlockType) {
        case PlxSpikeBlock:
            ++spikes[{static_cast<uint16_t>(h.Channel), static_cast<uint16_t>(h.Unit)}];
            spikeChannels.insert(static_cast<uint16_t>(h.Channel));
            FUZZ_REQUIRE(h.WaveformCount == (settings.IncludeWaveforms ? 1 : 0), "");
            FUZZ_REQUIRE(settings.IncludeWaveforms || h.NumberOfWordsInWaveform == 0, "");
            break;
        case PlxEventBlock:
            ++events;
            FUZZ_REQUIRE(h.Channel == 257 && h.WaveformCount == 0, "");
            FUZZ_REQUIRE(h.NumberOfWordsInWaveform == 0, "");
            break;
        case PlxContinuousBlock:
            FUZZ_REQUIRE(h.WaveformCount == 1 && h.NumberOfWordsInWaveform >= 0, "");
            // 1024 int8 samples at most: no block holds more than 1024 bytes of the data file.
            FUZZ_REQUIRE(h.NumberOfWordsInWaveform <= 1024, "a continuous block too long");
            // Blocks count channels from 0, headers name the channel counted from 1.
            continuousChannels.insert(static_cast<uint16_t>(h.Channel + 1));
            continuousSamples[h.Channel] += h.NumberOfWordsInWaveform;
            break;
        default:
            fuzz::Broken("a data block of an unknown type");
        }
    }
    for (int channel = 1; channel <= kPlxMaxCountedSpikeChannel; ++channel) {
        for (int unit = 0; unit <= kPlxMaxCountedUnit; ++unit) {
            const auto found = spikes.find({channel, unit});
            const int32_t count = found == spikes.end() ? 0 : found->second;
            FUZZ_REQUIRE(header.SpikeCounts[channel][unit] == count, "spike count");
            FUZZ_REQUIRE(header.WaveformCounts[channel][unit] ==
                             (settings.IncludeWaveforms ? count : 0),
                         "waveform count");
        }
    }
    FUZZ_REQUIRE(header.EventCounts[kPlxStrobedEventCountEntry] == events, "event count");
    for (int k = 0; k < kPlxMaxCountedContinuousChannel; ++k) {
        const auto found = continuousSamples.find(k);
        const int64_t samples = found == continuousSamples.end() ? 0 : found->second;
        FUZZ_REQUIRE(header.EventCounts[kPlxContinuousCountBase + k] == samples, "sample count");
    }
    // One channel header for each channel that has blocks, and none for a channel without.
    std::set<int> spikeHeaders;
    for (const PL_ChanHeader& channel : plx.SpikeChannels) {
        spikeHeaders.insert(channel.Channel);
    }
    FUZZ_REQUIRE(spikeHeaders.size() == plx.SpikeChannels.size(), "a spike channel twice");
    FUZZ_REQUIRE(spikeHeaders == spikeChannels, "spike channel headers and blocks differ");
    std::set<int> continuousHeaders;
    for (const PL_SlowChannelHeader& channel : plx.ContinuousChannels) {
        continuousHeaders.insert(channel.SourceChannel);
    }
    FUZZ_REQUIRE(continuousHeaders.size() == plx.ContinuousChannels.size(), "");
    FUZZ_REQUIRE(continuousHeaders == continuousChannels,
                 "continuous channel headers and blocks differ");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzz::ScratchFolder() + "/Tank";
    static const std::string block = folder + "/Block-1";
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
    FUZZ_REQUIRE(result.Completed, result.Failure.ToStdString());
    fuzz::RequireKnownChecks(kConversionChecks, {kConvertBlockFunction, "GetNPer"});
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
    CheckCounts(plx, settings);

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
