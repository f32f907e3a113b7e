#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "formats/plx/PlxRecords.h"

namespace testkit {

// One data block of a PLX file with the samples that follow its header.
struct PlxBlock {
    PL_DataBlockHeader Header{};
    std::vector<int16_t> Samples;
};

// A whole PLX file in memory: parsed from the bytes the converter wrote, or built by a test to
// stand for what a spike sorter handed back.
struct PlxFile {
    PL_FileHeader Header{};
    std::vector<PL_ChanHeader> SpikeChannels;
    std::vector<PL_EventHeader> EventChannels;
    std::vector<PL_SlowChannelHeader> ContinuousChannels;
    std::vector<PlxBlock> Blocks;

    // A file with the magic number, the format version, a rate of 1 MHz, and as many (cleared)
    // channel headers
    // as the header announces: the counts and the header lists agree from the start.
    static PlxFile WithChannels(int32_t spikeChannels, int32_t eventChannels,
                                int32_t continuousChannels);

    // Parses a file written by the converter; throws on anything that does not add up.
    static PlxFile Parse(const std::vector<unsigned char>& bytes);
    static PlxFile Load(const wxString& path);

    // The file's bytes: header, channel headers as many as the vectors hold (the counts in the
    // header are written as they are), then the blocks with their samples.
    std::vector<unsigned char> Bytes() const;
    void Save(const wxString& path) const;

    std::vector<const PlxBlock*> SpikeBlocks() const;
};

// A spike data block for building sorted PLX files by hand.
PlxBlock MakeSpikeBlock(int16_t channel, int16_t unit, std::vector<int16_t> waveform = {});

// A data block's 48-bit tick count, as the converter writes it.
void SetTicks(PL_DataBlockHeader& header, int64_t ticks);

} // namespace testkit
