// A sort read by python-neo's TDT reader (TdtRawIO with a sort name) gives each spike the unit
// vorlend-cli --sort writes into the PLX file: both readers pair a sort's codes with the same
// index records. Skipped where neo cannot be loaded, except on a CI machine (CI set), where it
// fails instead: there a skip would pass unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <wx/filename.h>
#include <wx/utils.h>

#include "PlxFile.h"
#include "RunProgram.h"
#include "SortFiles.h"
#include "TankBuilder.h"

using testkit::PlxFile;
using testkit::ProgramRun;
using testkit::TankBuilder;

#ifndef _WIN32 // python-neo runs beside the Linux build only
namespace {

// Channel, unit and time from the block's start in microseconds of one spike.
using Spike = std::tuple<int, int, long long>;

// Prints "channel unit seconds" for every spike of the store as neo reads the block.
const char* const kNeoSpikes = R"(
import sys
try:
    from neo.rawio import TdtRawIO
except ImportError as missing:
    print("neo cannot be imported: %s" % missing)
    sys.exit(77)
tsq, sort, store = sys.argv[1:4]
reader = TdtRawIO(dirname=tsq, sortname=sort)
reader.parse_header()
for index, (name, channel, unit) in reader.internal_unit_ids.items():
    if name.decode() != store:
        continue
    for time in reader.get_spike_timestamps(0, 0, index, None, None):
        print(channel, int(unit), repr(float(time)))
)";

std::multiset<Spike> NeoSpikes(const std::string& output) {
    std::multiset<Spike> spikes;
    std::istringstream lines(output);
    int channel = 0;
    int unit = 0;
    double seconds = 0;
    while (lines >> channel >> unit >> seconds) {
        spikes.emplace(channel, unit, std::llround(seconds * 1e6));
    }
    return spikes;
}

std::multiset<Spike> PlxSpikes(const PlxFile& plx) {
    std::multiset<Spike> spikes;
    for (const testkit::PlxBlock* block : plx.SpikeBlocks()) {
        const long long ticks = (static_cast<long long>(block->Header.TimeStampHigh) << 32) |
                                block->Header.TimeStampLow;
        spikes.emplace(block->Header.Channel, block->Header.Unit, ticks);
    }
    return spikes;
}

} // namespace
#endif

TEST(NeoReadsTheSort, EverySpikeHasTheUnitVorlendGaveIt) {
#ifdef _WIN32
    GTEST_SKIP() << "python-neo runs beside the Linux build only";
#else
    const std::string python = "/usr/bin/python3";
    if (!wxFileName::FileExists(python)) {
        if (wxGetEnv("CI", nullptr)) {
            FAIL() << "no " << python << " on a CI machine";
        }
        GTEST_SKIP() << "no " << python;
    }
    testkit::TempFolder tank;
    TankBuilder block;
    block.AddHeader();
    block.AddMark(1000.0, 1);
    std::map<size_t, int8_t> codes;
    for (int i = 0; i < 12; ++i) {
        const double time = 1000.0 + 0.125 * (i + 1);
        block.AddSnip("eNeu", static_cast<uint16_t>(1 + i % 3), 0, time,
                      std::vector<float>(8, 0.001f));
        codes[block.Records().size() - 1] = static_cast<int8_t>((i * 5) % 4 + (i == 7 ? 20 : 0));
        block.AddStrobe("Strb", time + 0.01, i);
    }
    block.AddMark(1002.0, 2);
    const wxString folder = block.WriteBlock(tank.Path(), "Block-1");
    const wxString stem = folder + "/" + wxFileName(tank.Path()).GetFullName() + "_Block-1";
    testkit::WriteTbk(stem + ".Tbk", block.TbkStores());
    testkit::WriteFileBytes(stem + ".tdx", {}); // neo takes a folder as a block only with one
    testkit::WriteSort(folder, "PLX", "eNeu", testkit::SortOf(block, "eNeu", codes));

    const ProgramRun converted = testkit::RunProgram(
        VORLEND_CLI_PATH, {"--spike", "eNeu", "--sort", "PLX", folder.ToStdString()});
    ASSERT_EQ(converted.ExitStatus, 0) << converted.Err;
    const ProgramRun neo = testkit::RunProgram(
        python, {"-c", kNeoSpikes, (stem + ".tsq").ToStdString(), "PLX", "eNeu"});
    if (neo.ExitStatus == 77) {
        if (wxGetEnv("CI", nullptr)) {
            FAIL() << neo.Out << "; on a CI machine the read-back must run: install python3-neo";
        }
        GTEST_SKIP() << neo.Out;
    }
    ASSERT_EQ(neo.ExitStatus, 0) << neo.Err;

    const std::multiset<Spike> fromPlx = PlxSpikes(PlxFile::Load(folder + ".plx"));
    ASSERT_EQ(fromPlx.size(), 12u);
    EXPECT_EQ(NeoSpikes(neo.Out), fromPlx);
    // The sort's units, not the index's zeros, and a unit above the header's counted five.
    EXPECT_EQ(fromPlx.count(Spike{2, 23, 1000000}), 1u) << "the eighth spike: channel 2, unit 23";
#endif
}
