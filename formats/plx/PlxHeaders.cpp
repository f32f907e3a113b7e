/*
 * Builds the records a PLX writer puts out and the tick arithmetic they share. Channel and data
 * block headers start from zeroed records, and each builder sets only the fields it names.
 * CompleteFileHeader fills a file header from a PlxFileDescription. To do so it looks the sorter
 * up in kSpikeSorters for the points before threshold, rounds rates to whole hertz and breaks the
 * end time into a local date. For spike files it also stores a PlxSpikeSource record in the
 * padding. TickCount turns seconds into ticks, and TickHigh/TickLow split those ticks into the 48
 * bits a data block keeps.
 */
#include "formats/plx/PlxHeaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include <wx/datetime.h>

#include "formats/plx/PlxSpikeSource.h"

namespace {
// Latest second wxDateTime and the C library break down reliably: 9999-12-31 23:59:59 UTC.
constexpr double kLastCalendarSecond = 253402300799.0;

// A name of no sorter in the table.
constexpr SpikeSorter kOtherSorter = {"", 2, 4, 0};

// snprintf with "%s" writes at most N-1 characters and then a zero, so a 40-character name in a
// 32-byte field keeps its first 31.
template <size_t N> void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

// The header is zeroed, so Channel, Unit and both waveform counts stay 0 unless the caller sets
// them; an event block thus carries no samples for PlxBlockWalker::PayloadBytes.
PL_DataBlockHeader StartBlock(PlxBlockType type, int64_t ticks) {
    PL_DataBlockHeader header{};
    header.BlockType = type;
    header.TimeStampHigh = TickHigh(ticks);
    header.TimeStampLow = TickLow(ticks);
    return header;
}

// The first case-insensitive match in table order wins; an unknown name falls back to
// kOtherSorter, whose numbers match SortSpike2.
const SpikeSorter& FindSpikeSorter(const wxString& name) {
    for (const SpikeSorter& sorter : kSpikeSorters) {
        if (name.CmpNoCase(sorter.Name) == 0) {
            return sorter;
        }
    }
    return kOtherSorter;
}
} // namespace

SorterRow SorterRowFor(const wxString& spikeSorter, int32_t waveformLength) {
    const SpikeSorter& sorter = FindSpikeSorter(spikeSorter);
    // Integer division truncates: "BoxSort" with N = 32 gives (32 + 2) / 4 = 8 and sort method 1;
    // "FindSpike" with N = 32 gives 33 / 2 = 16.
    return {(waveformLength + sorter.ThresholdOffset) / sorter.ThresholdDivisor, sorter.SortMethod};
}

int32_t RoundedRate(double hertz) {
    // Adding 0.5 and truncating rounds 24414.0625 Hz to 24414, but -1.7 becomes -1.2 and then -1,
    // since the cast truncates toward zero.
    const double rate = hertz + 0.5;
    if (std::isnan(rate)) {
        return 0;
    }
    // 2^31 and above would not fit an int32, so converting it would be undefined.
    if (rate >= 2147483648.0) {
        return std::numeric_limits<int32_t>::max();
    }
    // The bound is -2^31 - 1, not -2^31: anything above it truncates to at least INT32_MIN, so the
    // cast stays defined.
    if (rate <= -2147483649.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rate);
}

void FillBlockDate(PL_FileHeader& header, double endTime) {
    // Clearing first means a rejected time leaves all six fields 0.
    header.Year = header.Month = header.Day = 0;
    header.Hour = header.Minute = header.Second = 0;
    const double seconds = std::trunc(endTime);
    // The negated form also rejects NaN, because every comparison with NaN is false.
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

PL_ChanHeader MakeSpikeChannelHeader(uint16_t channel, size_t unitCount, int32_t sortMethod) {
    PL_ChanHeader header{};
    std::snprintf(header.Name, sizeof header.Name, "sig%03d", static_cast<int>(channel));
    // Copies all 32 bytes, so SignalName matches Name, trailing zeros included; channel 7 gives
    // "sig007" in both.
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
    return MakeEventHeader(kPlxStrobedEventCountEntry, "Strobed");
}

PL_EventHeader MakeEventHeader(int32_t channel, const std::string& name) {
    PL_EventHeader header{};
    CopyText(header.Name, name.c_str());
    header.Channel = channel;
    return header;
}

PL_SlowChannelHeader MakeContinuousChannelHeader(uint16_t channel, float sampleRate) {
    PL_SlowChannelHeader header{};
    std::snprintf(header.Name, sizeof header.Name, "LFP%03d", static_cast<int>(channel));
    // The header's Channel counts from 0 while SourceChannel keeps the caller's number: channel 3
    // gives Channel 2 and SourceChannel 3.
    header.Channel = channel - 1;
    header.SampleRate = RoundedRate(sampleRate);
    header.GainSetting = 1;
    header.Enabled = 1;
    header.AmplifierGain = 1000;
    header.SourceChannel = channel;
    return header;
}

void CompleteFileHeader(PL_FileHeader& header, const PlxFileDescription& file) {
    const int32_t n = file.WaveformLength;
    const SorterRow sorter = SorterRowFor(file.SpikeSorter, n);
    header.Magic = kPlxMagic;
    header.FormatVersion = kPlxFormatVersion;
    CopyText(header.FileComment, "converted by Vorlend");
    header.TimestampRate = file.TimestampRate;
    // Spike and continuous counts are written only when their flag is set, whatever the
    // description's counts say; otherwise they are 0.
    header.SpikeChannelCount = file.HasSpikes ? static_cast<int32_t>(file.SpikeChannelCount) : 0;
    header.EventChannelCount = static_cast<int32_t>(file.EventChannelCount);
    header.ContinuousChannelCount =
        file.HasContinuous ? static_cast<int32_t>(file.ContinuousChannelCount) : 0;
    header.PointsPerWaveform = file.HasSpikes ? n : 0;
    header.PointsBeforeThreshold = file.HasSpikes ? sorter.PointsBeforeThreshold : 0;
    FillBlockDate(header, file.EndTime);
    header.WaveformRate = file.IncludeWaveforms ? RoundedRate(file.WaveformRate) : 0;
    header.DurationTicks =
        (file.EndTime - file.StartTime) * static_cast<double>(file.TimestampRate) + 0.5;
    header.SpikeGrouping = 1;
    header.DataGrouping = 1;
    // The narrow fields keep the low bits of the settings.
    header.SpikeSampleBits = file.HasSpikes ? static_cast<uint8_t>(file.AdcBits) : 0;
    header.ContinuousSampleBits = file.HasContinuous ? static_cast<uint8_t>(file.AdcBits) : 0;
    header.SpikeRangeMillivolts =
        file.HasSpikes ? static_cast<uint16_t>(file.MaxPreampMillivolts) : 0;
    header.ContinuousRangeMillivolts =
        file.HasContinuous ? static_cast<uint16_t>(file.MaxPreampMillivolts) : 0;
    header.SpikeAmplifierGain = 1000;
    // The record goes into the padding only for spike files whose store code is text; otherwise
    // those bytes stay as the caller left them.
    if (file.HasSpikes) {
        if (const auto source = MakePlxSpikeSource(file.SpikeStoreCode, file.StartTime)) {
            PutPlxSpikeSource(header, *source);
        }
    }
}

uint32_t TickLow(int64_t ticks) {
    // Going through uint64_t makes a negative count keep its two's-complement bits, and the low 32
    // of them are kept.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks));
}

uint16_t TickHigh(int64_t ticks) {
    // Keeps bits 32..47: ticks = 2^32 + 5 gives high 1 and low 5; bits above 47 are dropped.
    return static_cast<uint16_t>(static_cast<uint64_t>(ticks) >> 32);
}

PL_DataBlockHeader MakeSpikeBlockHeader(uint16_t channel, int16_t unit, int64_t ticks,
                                        bool withWaveform, uint32_t sampleCount) {
    PL_DataBlockHeader header = StartBlock(PlxSpikeBlock, ticks);
    header.Channel = static_cast<int16_t>(channel);
    header.Unit = unit;
    // Without a waveform both counts stay 0, so no samples follow the header.
    if (withWaveform) {
        header.WaveformCount = 1;
        header.NumberOfWordsInWaveform = static_cast<int16_t>(sampleCount);
    }
    return header;
}

PL_DataBlockHeader MakeStrobedEventBlockHeader(int16_t unit, int64_t ticks) {
    return MakeEventBlockHeader(kPlxStrobedEventCountEntry, unit, ticks);
}

PL_DataBlockHeader MakeEventBlockHeader(int16_t channel, int16_t unit, int64_t ticks) {
    PL_DataBlockHeader header = StartBlock(PlxEventBlock, ticks);
    header.Channel = channel;
    header.Unit = unit;
    return header;
}

PL_DataBlockHeader MakeContinuousBlockHeader(uint16_t channel, int64_t ticks,
                                             uint32_t sampleCount) {
    PL_DataBlockHeader header = StartBlock(PlxContinuousBlock, ticks);
    header.Channel = static_cast<int16_t>(channel - 1); // PLX counts continuous channels from 0
    // One waveform of sampleCount 16-bit words follows; the walker reads only the word count for
    // continuous blocks.
    header.WaveformCount = 1;
    header.NumberOfWordsInWaveform = static_cast<int16_t>(sampleCount);
    return header;
}

int64_t TickCount(double timeStamp, double startTime, double ticksPerSecond, double later) {
    // Example: timeStamp 12.5, start 10, 1000 ticks per second gives 2500.5, so 2500; with later =
    // 0.001 it gives 2501.5, so 2501.
    const double ticks = ((timeStamp - startTime) + later) * ticksPerSecond + 0.5;
    if (std::isnan(ticks)) {
        return 0;
    }
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // Converting 2^63 or more to int64_t is undefined, so those values clamp to the maximum; at
    // the low end, -2^63 itself maps to the minimum.
    if (ticks >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (ticks <= -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(ticks);
}
