#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <wx/string.h>

#include "PlxFile.h"
#include "RecordedProgress.h"
#include "TankBuilder.h"

namespace copiertest {

using RecordingSink = testkit::RecordedProgress;

// A block as the recording system leaves it: header and marks, a stream, strobes and snippets of
// two snippet stores, interleaved the way a recording interleaves them. Snippets carry sort code 0.
testkit::TankBuilder RecordedBlock();

// A block of one snippet store, eNeu, the kind a sort file can be written for. Its nine records:
//   0 header, 1 mark, 2 Snip ch 1 code 4, 3 stream whose code field holds 0x01FF, 4 Snip ch 3,
//   5 strobe whose code field holds 7, 6 Snip ch 3 code 1, 7 Snip ch 2 code 9, 8 mark.
testkit::TankBuilder SingleStoreBlock();

// The block's start as the converter takes it: its first mark, else its earliest Snip record.
double StartOf(const testkit::TankBuilder& block);
// A time of the block in the 1 MHz ticks since its start.
int64_t TicksOf(const testkit::TankBuilder& block, double time);

// The sorted PLX file a sorter hands back for a block: one spike data block per Snip record of
// the index, in index order, each with the given unit (by position, cycling), the record's
// channel and its time in ticks; event and continuous blocks in between, which the transfer
// must pass over. The header says nothing of the spikes' store (as files of older converters).
testkit::PlxFile SortedPlxFor(const testkit::TankBuilder& block, const std::vector<int16_t>& units);

// A sorter's work on a PLX file: the n-th spike gets unit 1 + (n + shift) % unitCount, and the
// file keeps everything else as it was. The units in file order.
std::vector<int16_t> SortAsASorter(const wxString& plxPath, size_t shift, int unitCount);

// The index after the units went back: the Snip records of the store on the channels, in index
// order, each given the next unit. How many were given one.
size_t GiveSnipUnits(testkit::TankBuilder& block, const char* store,
                     const std::set<uint16_t>& channels, const std::vector<int16_t>& units);

// The index the transfer should write: every Snip record given the channel and unit of the
// spike at its position, everything else as it was.
std::vector<unsigned char> ExpectedIndex(const testkit::TankBuilder& block,
                                         const testkit::PlxFile& sorted);

// A tank folder named Rat1 with one block in it and the sorted PLX file beside the block.
struct SortedTank {
    testkit::TempFolder Root;
    wxString Tank;        // <root>/Rat1
    wxString BlockFolder; // <tank>/Block-3
    wxString Plx;         // <tank>/Block-3.plx
    wxString Index;       // <block>/Rat1_Block-3.tsq
    std::vector<unsigned char> OldIndex;
    std::vector<unsigned char> NewIndex;

    explicit SortedTank(const testkit::TankBuilder& block, const testkit::PlxFile& sorted);
    SortedTank() : SortedTank(RecordedBlock(), SortedPlxFor(RecordedBlock(), {1, 2, 3})) {}
};

// <block>/sort/<name>/<store>.SortResult of a tank's block.
wxString SortFileOf(const SortedTank& tank, const wxString& name, const wxString& store = "eNeu");

// File names under a folder (not recursive), mapped to their bytes; a symbolic link maps to
// "-> target", a folder to "<folder>", anything else that is not a file to "<special>".
std::map<wxString, std::vector<unsigned char>> Snapshot(const wxString& folder);

bool Exists(const wxString& path); // anything of that name, a dangling link included

} // namespace copiertest
