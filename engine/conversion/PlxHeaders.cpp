#include "engine/conversion/PlxHeaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <wx/datetime.h>

#include "engine/conversion/SampleConversion.h"

namespace {
// Latest second wxDateTime and the C library break down reliably: 9999-12-31 23:59:59 UTC.
constexpr double kLastCalendarSecond = 253402300799.0;

template <size_t N> void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}
} // namespace

SorterRow SorterRowFor(const wxString& spikeSorter, int32_t waveformLength) {
    const int32_t n = waveformLength;
    if (spikeSorter.CmpNoCase("FindSpike") == 0) {
        return {(n + 1) / 2, 0};
    }
    if (spikeSorter.CmpNoCase("SortSpike") == 0) {
        return {(n + 2) / 2, 0};
    }
    if (spikeSorter.CmpNoCase("BoxSort") == 0) {
        return {(n + 2) / 4, 1};
    }
    return {(n + 2) / 4, 0};
}

void FillBlockDate(PL_FileHeader& header, double endTime) {
    header.Year = header.Month = header.Day = 0;
    header.Hour = header.Minute = header.Second = 0;
    const double seconds = std::trunc(endTime);
    if (!(seconds >= 1.0 && seconds <= kLastCalendarSecond)) {
        return;
    }
    const wxDateTime when(static_cast<time_t>(seconds));
    const wxDateTime::Tm local = when.GetTm(wxDateTime::Local);
    header.Year = local.year;
    header.Month = static_cast<int32_t>(local.mon) + 1; // wxDateTime counts months from 0
    header.Day = local.mday;
    header.Hour = local.hour;
    header.Minute = local.min;
    header.Second = local.sec;
}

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

PL_ChanHeader MakeSpikeChannelHeader(uint16_t channel, size_t unitCount, int32_t sortMethod) {
    PL_ChanHeader header{};
    std::snprintf(header.Name, sizeof header.Name, "sig%03d", static_cast<int>(channel));
    std::memcpy(header.SignalName, header.Name, sizeof header.Name);
    header.Channel = channel;
    header.SignalNumber = channel;
    header.GainSetting = 1;
    header.FilterSetting = 1;
    header.SortMethod = sortMethod;
    header.UnitCount = static_cast<int32_t>(unitCount);
    return header;
}

PL_EventHeader MakeStrobedEventHeader() {
    PL_EventHeader header{};
    CopyText(header.Name, "Strobed");
    header.Channel = kPlxStrobedEventCountEntry;
    return header;
}

PL_SlowChannelHeader MakeContinuousChannelHeader(uint16_t channel, float sampleRate) {
    PL_SlowChannelHeader header{};
    std::snprintf(header.Name, sizeof header.Name, "LFP%03d", static_cast<int>(channel));
    header.Channel = channel - 1;
    header.SampleRate = RoundedRate(sampleRate);
    header.GainSetting = 1;
    header.Enabled = 1;
    header.AmplifierGain = 1000;
    header.SourceChannel = channel;
    return header;
}
