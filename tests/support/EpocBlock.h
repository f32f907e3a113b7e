#pragma once

#include "TankBuilder.h"

namespace testkit {

// A block as labs record epocs today, built record by record:
// - four epoc stores: a strobe word `Word` (values 40000, 70000 and 4000.5, which no PLX event
//   unit holds as they are), video frame ticks `Cam1` (frames 1 to 5), a 1 s tick `Tick`, and a
//   trigger `TIG/` (values 1, 2, 3) whose offsets Synapse keeps as the store `TIG\` (its records
//   carry "TIG/" in their Channel and SortCode, and the value 0): the first two onsets have
//   their offset, the third is still on when the block ends;
// - a scalar store `Scl1` on channels 3 to 12;
// - a snippet store `eNeu` and a stream store `LFP1` on channels 1 and 2.
// The block starts at kEpocBlockStart (its first mark) and ends 3 s later.
constexpr double kEpocBlockStart = 1700000000.0;
TankBuilder EpocBlock();

// An offset record of Synapse's kind: a StrobeOff of the store `offsets`, naming its onset store
// in its Channel and SortCode.
TankIndexRecord& AddOffset(TankBuilder& tank, const char* offsets, const char* onsets, double time,
                           double value = 0.0);

} // namespace testkit
