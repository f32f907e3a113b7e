#pragma once

#include <cstdint>

#include <wx/string.h>

// One demo block to write: its two files and what goes into them.
struct DemoBlockPlan {
    wxString IndexPath;
    wxString DataPath;
    uint64_t TargetDataBytes = 0; // events are added until the data file reaches this size
    uint32_t Channels = 4;
    uint64_t Seed = 1;
    uint32_t BlockNumber = 1; // counted from 1; blocks of one seed differ from each other
    double StartTime = 0;     // seconds since 1970
};

struct DemoBlockResult {
    bool Written = false; // false: neither file is left behind, Error says why
    wxString Error;
    double EndTime = 0;
    uint64_t DataBytes = 0;
    uint64_t Records = 0;
};

// Writes a realistic block: a header record, the start mark, then spike snippets (store
// "eNeu"), strobes ("Strb") and continuous data ("LFP1" int16, "Wav1" float32) of every channel
// in time order, each event's samples following the previous one's in the data file, and the
// stop mark. Memory stays the same whatever the size.
DemoBlockResult WriteDemoBlock(const DemoBlockPlan& plan);
