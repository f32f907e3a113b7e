#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

// One store of a block, copied field for field from the first index record of that store.
struct StoreInfo {
    int32_t Type = 0;    // 0x101/0x102 strobe, 0x8101 stream, 0x8201 snippet
    uint32_t Code = 0;   // four-character store code; 0 means no store
    int32_t Format = 0;  // sample format of the store
    float Frequency = 0; // sampling rate in Hz
    // A StrobeOff store's Channel and SortCode, read as one four-character code: the name of the
    // onset store whose offsets it holds (Synapse's `TIG\` beside `TIG/`). 0 for other stores.
    uint32_t OnsetCode = 0;
};
static_assert(sizeof(StoreInfo) == 20);

// Vorlend's options and the file paths of the block being converted. The dialogs write it the
// moment a control changes, the batch driver fills in the paths, the conversion engine reads it.
struct ConversionSettings {
    wxString BlockPath;
    wxString TsqPath;
    wxString TevPath;
    wxString PlxPath;
    wxString SpikeSorter = "SortSpike2";
    StoreInfo SpikeStore;
    // The sort whose units the spikes take (<block>/sort/<name>); empty for the index's own codes.
    wxString SortName;
    // The strobe stores exported as events, in the user's order: the first on the strobed
    // channel, each further one on an event channel of its own. Empty: no events.
    std::vector<StoreInfo> EventStores;
    StoreInfo LfpStore;
    double ScaleFactor = 1000000.0;
    int32_t AdcBits = 16;
    int32_t MaxPreampMillivolts = 4;
    // Ticks per second of the PLX file's times (its header's and every data block's).
    int32_t TimestampRate = 1000000;
    bool IncludeWaveforms = true;
    bool ConvertAllBlocks = false;
    std::map<uint16_t, bool> ChannelSelection;
};
