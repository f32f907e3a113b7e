#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "formats/plx/PlxRecords.h"

// A spike sorter of the recording system, and what the snippets it cut imply for a PLX header:
// a waveform of N points has (N + ThresholdOffset) / ThresholdDivisor points before the
// threshold, and its channels have this sort method.
struct SpikeSorter {
    const char* Name;
    int32_t ThresholdOffset;
    int32_t ThresholdDivisor;
    int32_t SortMethod; // 1 for BoxSort
};

// The sorters a user chooses from, in the order they are offered.
inline constexpr SpikeSorter kSpikeSorters[] = {
    {"FindSpike", 1, 2, 0},  {"SortSpike", 2, 2, 0}, {"SortSpike2", 2, 4, 0},
    {"SortSpike3", 2, 4, 0}, {"BoxSort", 2, 4, 1},
};

// What a sorter implies for the header of a file whose waveforms have a given length.
struct SorterRow {
    int32_t PointsBeforeThreshold;
    int32_t SortMethod;
};

// Looks the sorter name up in kSpikeSorters without regard to case; a name not there is taken
// for a sorter with (N + 2) / 4 points before the threshold and sort method 0.
SorterRow SorterRowFor(const wxString& spikeSorter, int32_t waveformLength);

// A sampling rate in whole hertz: rate + 0.5 truncated, limited to the int32 range; NaN gives 0.
int32_t RoundedRate(double hertz);

// The block's date: the end time truncated to whole seconds, broken down in the local time of
// this machine, months counted from 1. All six fields are 0 for an end time of 0 or less, or
// one no calendar reaches.
void FillBlockDate(PL_FileHeader& header, double endTime);

// The headers of one channel each: spike channels are named "sig001" and onwards, continuous
// ones "LFP001" and onwards (more digits past 999), the strobed events "Strobed" (channel 257),
// other event channels as the caller names them (cut to 31 bytes).
PL_ChanHeader MakeSpikeChannelHeader(uint16_t channel, size_t unitCount, int32_t sortMethod);
PL_EventHeader MakeStrobedEventHeader();
PL_EventHeader MakeEventHeader(int32_t channel, const std::string& name);
PL_SlowChannelHeader MakeContinuousChannelHeader(uint16_t channel, float sampleRate);

// What a file header states besides the counts of its blocks.
struct PlxFileDescription {
    bool HasSpikes = false;
    size_t EventChannelCount = 0;
    bool HasContinuous = false;
    size_t SpikeChannelCount = 0;
    size_t ContinuousChannelCount = 0;
    int32_t WaveformLength = 0; // samples of each spike's waveform
    wxString SpikeSorter;
    bool IncludeWaveforms = false;
    double WaveformRate = 0; // of the spike store, in hertz
    double StartTime = 0;    // of the block, in seconds since 1970
    double EndTime = 0;
    int32_t AdcBits = 0;
    int32_t MaxPreampMillivolts = 0;
    int32_t TimestampRate = 1000000; // ticks per second of every time in the file
    uint32_t SpikeStoreCode = 0;     // the store the spikes come from, named in the header's record
};

// Fills every field of the file header that its blocks' counts do not: the magic and version,
// the channel counts, the waveform's shape, the date, the duration and the converter's range,
// and for a file of spikes the record of their store (PlxSpikeSource) in the padding.
void CompleteFileHeader(PL_FileHeader& header, const PlxFileDescription& file);

// Ticks of a time since the block's start, as every data block and every reader of them counts
// them: ((timeStamp − start) + later) × ticksPerSecond +
// 0.5, truncated toward zero, limited to the signed 64-bit range; 0 when not a number. `later`
// is what a sample lies after its record's time (its index over the store's rate); adding 0
// leaves the record's own ticks as they were.
int64_t TickCount(double timeStamp, double startTime, double ticksPerSecond, double later = 0.0);

// The 48 bits of a tick count a PLX data block keeps.
uint32_t TickLow(int64_t ticks);
uint16_t TickHigh(int64_t ticks);

// The header of each data block Vorlend writes, at `ticks` since the block's start;
// sampleCount samples follow it. A spike without its waveform has none.
PL_DataBlockHeader MakeSpikeBlockHeader(uint16_t channel, int16_t unit, int64_t ticks,
                                        bool withWaveform, uint32_t sampleCount);
PL_DataBlockHeader MakeStrobedEventBlockHeader(int16_t unit, int64_t ticks);
PL_DataBlockHeader MakeEventBlockHeader(int16_t channel, int16_t unit, int64_t ticks);
PL_DataBlockHeader MakeContinuousBlockHeader(uint16_t channel, int64_t ticks, uint32_t sampleCount);
