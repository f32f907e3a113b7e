/*
 * Completes the PLX file header from the settings and the block summary. A store code of 0 leaves
 * that kind's channel count, sample width and range at 0. Times are counted in ticks of a
 * microsecond.
 */
#include "engine/conversion/PlxHeaders.h"

#include <cstdio>

namespace {
// snprintf writes at most N-1 characters and then a terminating null, so a text longer than the
// field is cut short rather than overrunning it.
template <size_t N> void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}
} // namespace

void CompleteFileHeader(BlockSummary& summary, const ConversionSettings& settings) {
    PL_FileHeader& header = summary.Header();
    const bool spikes = settings.SpikeStore.Code != 0;
    const bool events = settings.EventStore.Code != 0;
    const bool continuous = settings.LfpStore.Code != 0;
    const int32_t n = summary.WaveformLength();
    const SorterRow sorter = SorterRowFor(settings.SpikeSorter, n);

    header.Magic = kPlxMagic;
    header.FormatVersion = kPlxFormatVersion;
    CopyText(header.FileComment, "converted by Vorlend");
    header.TimestampRate = 1000000;
    header.SpikeChannelCount = spikes ? static_cast<int32_t>(summary.SpikeUnits().size()) : 0;
    header.EventChannelCount = events ? 1 : 0;
    header.ContinuousChannelCount =
        continuous ? static_cast<int32_t>(summary.ContinuousChannels().size()) : 0;
    header.PointsPerWaveform = spikes ? n : 0;
    header.PointsBeforeThreshold = spikes ? sorter.PointsBeforeThreshold : 0;
    FillBlockDate(header, summary.EndTime());
    header.WaveformRate =
        settings.IncludeWaveforms ? RoundedRate(settings.SpikeStore.Frequency) : 0;
    // The span in seconds is turned into ticks at the 1 MHz rate set above. The added 0.5 makes a
    // nonnegative span round to the nearest tick wherever the field keeps only the whole part.
    header.DurationTicks = (summary.EndTime() - summary.StartTime()) * 1000000.0 + 0.5;
    header.SpikeGrouping = 1;
    header.DataGrouping = 1;
    // The narrow fields keep the low bits of the settings.
    header.SpikeSampleBits = spikes ? static_cast<uint8_t>(settings.AdcBits) : 0;
    header.ContinuousSampleBits = continuous ? static_cast<uint8_t>(settings.AdcBits) : 0;
    header.SpikeRangeMillivolts = spikes ? static_cast<uint16_t>(settings.MaxPreampMillivolts) : 0;
    header.ContinuousRangeMillivolts =
        continuous ? static_cast<uint16_t>(settings.MaxPreampMillivolts) : 0;
    header.SpikeAmplifierGain = 1000;
}
