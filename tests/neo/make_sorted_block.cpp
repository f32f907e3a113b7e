// Writes a tank for the sort-file read-back: <tank>/Block-1 (index, data file, .Tbk and .Tdx, one
// snippet store of four channels with a stream and strobes between its records, the index's own
// codes not 0) and beside it Block-1.plx, the block's spikes as a sorter hands them back: one spike
// block per Snip record in index order, each on its record's channel, with units that depend on
// VARIANT so that two variants give two different sorts. VARIANT 3 adds a second snippet store,
// eNe2, whose records follow each of eNeu's, as a two-probe rig records them.
//
// usage: make_sorted_block TANK_FOLDER VARIANT

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>

#include "PlxFile.h"
#include "TankBuilder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sorted_block TANK_FOLDER VARIANT\n");
        return 2;
    }
    wxInitializer toolkit;
    const wxString tank = wxString::FromUTF8(argv[1]);
    const int variant = std::atoi(argv[2]);

    testkit::TankBuilder block;
    block.AddHeader();
    block.AddMark(1000.0, 1); // the block's start
    testkit::PlxFile sorted = testkit::PlxFile::WithChannels(4, 1, 0);
    // A sorter's file in its own ticks: its header states their rate, and its spikes are paired
    // and timed by it.
    sorted.Header.TimestampRate = 40000;
    const std::vector<float> wave = {0.1f, -0.2f, 0.3f, -0.4f, 0.2f, 0.0f, -0.1f, 0.05f};
    for (int i = 0; i < 60; ++i) {
        const double time = 1000.0 + 0.01 * (i + 1);
        const auto channel = static_cast<uint16_t>(1 + (i * 3) % 4);
        block.AddSnip("eNeu", channel, static_cast<uint16_t>(i % 3 + 1), time, wave);
        // Units 0 to 5, and in the second variant the largest a sort file holds.
        const int unit = variant == 2 && i % 17 == 0 ? 127 : (i * 7 + variant * 3) % 6;
        testkit::PlxBlock spike = testkit::MakeSpikeBlock(
            static_cast<int16_t>(channel), static_cast<int16_t>(unit), {1, 2, 3, 4, 5, 6, 7, 8});
        spike.Header.TimeStampLow = static_cast<uint32_t>((i + 1) * 400); // 40 kHz ticks
        sorted.Blocks.push_back(spike);
        if (variant == 3) {
            block.AddSnip("eNe2", static_cast<uint16_t>(1 + i % 2), 0, time + 0.004, wave);
        }
        if (i % 5 == 0) {
            block.AddStrobe("Strb", time + 0.001, i).SortCode = 3;
            block.AddStream("LFP1", 1, time + 0.002, 2, {1, -2, 3, -4});
        }
    }
    block.AddMark(1001.0, 2); // its stop
    const wxString folder = block.WriteBlock(tank, "Block-1");
    const wxString stem =
        folder + wxFileName::GetPathSeparator() + wxFileName(tank).GetFullName() + "_Block-1";
    testkit::WriteTbk(stem + ".Tbk", block.TbkStores());
    // Readers take a folder for a block only where it holds an epoch index as well; none of them
    // reads it here, so an empty one does.
    testkit::WriteFileBytes(stem + ".Tdx", {});
    sorted.Save(tank + wxFileName::GetPathSeparator() + "Block-1.plx");
    return 0;
}
