#pragma once

// What every conversion target checks of the PLX file it made, and the failed checks the
// conversion states.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PlxFile.h"
#include "engine/conversion/ConversionSettings.h"

namespace fuzz {

// The failed checks a conversion states about its input.
inline const std::vector<std::string> kConversionChecks = {
    "sizeof(PL_DataBlockHeader)==cnt",
    "wxInvalidOffset != i",
    "nBytesInWaveform==cnt",
    "0==db.format",
    "Uknown data format",
    "pl.NumberOfWordsInWaveform<=256",
};

// Stops the run unless the PLX file's header agrees with its data blocks: spike, waveform, event
// and sample counts, and one channel header for each channel with blocks and none other.
inline void CheckPlxCounts(const testkit::PlxFile& plx, const ConversionSettings& settings) {
    const PL_FileHeader& header = plx.Header;
    FUZZ_REQUIRE(header.Magic == kPlxMagic && header.FormatVersion == kPlxFormatVersion, "");
    std::map<std::pair<int, int>, int32_t> spikes;
    std::set<int> spikeChannels;
    std::set<int> continuousChannels;
    std::map<int, int64_t> continuousSamples;
    std::map<int, int32_t> events; // per event channel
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
            ++events[h.Channel];
            // The strobed channel, or one of a further store or of offsets.
            FUZZ_REQUIRE((h.Channel == 257 || (h.Channel >= 1 && h.Channel < 257)) &&
                             h.WaveformCount == 0,
                         "");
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
    FUZZ_REQUIRE(header.EventCounts[kPlxStrobedEventCountEntry] == events[257], "event count");
    for (const auto& [channel, count] : events) {
        FUZZ_REQUIRE(header.EventCounts[channel] == count, "event count of a channel");
    }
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

} // namespace fuzz
