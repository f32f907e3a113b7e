#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "engine/conversion/BlockSummary.h"
#include "engine/conversion/ConversionSettings.h"
#include "formats/plx/PlxRecords.h"

// What the spike sorter that cut the snippets implies for the header.
struct SorterRow {
    int32_t PointsBeforeThreshold;
    int32_t SortMethod; // 1 for BoxSort
};

// Looks the sorter name up without regard to case: "FindSpike" (N + 1) / 2, "SortSpike"
// (N + 2) / 2, "BoxSort" (N + 2) / 4 with sort method 1, any other name (N + 2) / 4.
SorterRow SorterRowFor(const wxString& spikeSorter, int32_t waveformLength);

// The block's date: the end time truncated to whole seconds, broken down in the local time of
// this machine, months counted from 1. All six fields are 0 for an end time of 0 or less, or
// one no calendar reaches.
void FillBlockDate(PL_FileHeader& header, double endTime);

// Fills every field of the file header that the first pass did not count.
void CompleteFileHeader(BlockSummary& summary, const ConversionSettings& settings);

PL_ChanHeader MakeSpikeChannelHeader(uint16_t channel, size_t unitCount, int32_t sortMethod);
PL_EventHeader MakeStrobedEventHeader();
PL_SlowChannelHeader MakeContinuousChannelHeader(uint16_t channel, float sampleRate);
