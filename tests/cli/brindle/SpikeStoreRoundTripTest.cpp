// The round trip through the real programs: vorlend-cli exports one spike store of a two-store
// block (all its channels or some), a sorter changes the units, and brindle-cli writes them back
// into that store's Snip records only; a file of another block is refused and one without spikes
// leaves the block alone, each with its words, summary line and exit status.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "RunProgram.h"
#include "formats/tdt/SortResultFile.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::GiveSnipUnits;
using copiertest::Snapshot;
using copiertest::SortAsASorter;
using testkit::PlxFile;
using testkit::ProgramRun;
using testkit::ReadFileBytes;
using testkit::TankBuilder;

namespace {

// Two snippet stores of four channels each, interleaved, between the marks; the second store's
// spikes lag the first's by `lag` seconds.
TankBuilder TwoStoreBlock(double lag = 0.001) {
    TankBuilder block;
    block.AddHeader();
    block.AddMark(5000.0, 0x8801);
    const std::vector<float> wave = {0.1f, -0.2f, 0.3f, -0.4f};
    for (int i = 0; i < 12; ++i) {
        const double time = 5000.1 + 0.05 * i;
        block.AddSnip("Snp1", static_cast<uint16_t>(1 + i % 4), 0, time, wave);
        block.AddSnip("Snp2", static_cast<uint16_t>(1 + (i + 2) % 4), 0, time + lag, wave);
    }
    block.AddMark(5002.0, 0x8801);
    return block;
}

struct Tank {
    testkit::TempFolder Root;
    wxString Block;
    wxString Plx;
    wxString Index;

    explicit Tank(const TankBuilder& block) {
        Block = block.WriteBlock(Root / "Rat1", "Block-1");
        Plx = Root / "Rat1/Block-1.plx";
        Index = Block + "/Rat1_Block-1.tsq";
    }
};

ProgramRun RunTool(const char* program, const std::vector<std::string>& arguments) {
    return testkit::RunProgram(program, arguments, "/");
}

std::string S(const wxString& path) {
    return path.ToStdString();
}

void Export(const Tank& tank, const std::string& store, const std::string& channels = "") {
    std::vector<std::string> arguments = {"--spike", store,  "--lfp",      "none",
                                          "--event", "none", "--overwrite"};
    if (!channels.empty()) {
        arguments.insert(arguments.end(), {"--channels", channels});
    }
    arguments.push_back(S(tank.Block));
    const ProgramRun run = RunTool(VORLEND_CLI_PATH, arguments);
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
}

} // namespace

TEST(SpikeStoreRoundTrip, OneStoresFileAndOneOfSomeChannelsGoBackThroughBothPrograms) {
    const TankBuilder recorded = TwoStoreBlock();
    Tank tank(recorded);
    TankBuilder expected = recorded;

    // Some channels of the second store first: the dry run counts only theirs.
    Export(tank, "Snp2", "2,4");
    const std::vector<int16_t> someChannels = SortAsASorter(tank.Plx, 0, 3);
    ASSERT_EQ(GiveSnipUnits(expected, "Snp2", {2, 4}, someChannels), someChannels.size());
    const ProgramRun dry = RunTool(BRINDLE_CLI_PATH, {"--dry-run", S(tank.Plx)});
    ASSERT_EQ(dry.ExitStatus, 0) << dry.Err;
    EXPECT_NE(dry.Out.find(": 27 records, 6 Snip records of store Snp2 on the PLX file's 2 "
                           "channels\n"),
              std::string::npos)
        << dry.Out;
    const ProgramRun some = RunTool(BRINDLE_CLI_PATH, {S(tank.Plx)});
    ASSERT_EQ(some.ExitStatus, 0) << some.Err;
    EXPECT_EQ(testkit::LastLine(some.Err), "brindle-cli: 1 done, 0 skipped, 0 failed");
    EXPECT_EQ(ReadFileBytes(tank.Index), expected.IndexBytes());

    // Then the whole first store, into the index and into its own sort file.
    Export(tank, "Snp1");
    const std::vector<int16_t> everyChannel = SortAsASorter(tank.Plx, 1, 3);
    ASSERT_EQ(GiveSnipUnits(expected, "Snp1", {1, 2, 3, 4}, everyChannel), everyChannel.size());
    const ProgramRun sortFile = RunTool(BRINDLE_CLI_PATH, {"--sort-file", "PLX", S(tank.Plx)});
    ASSERT_EQ(sortFile.ExitStatus, 0) << sortFile.Err;
    SortResult sort;
    wxString reason;
    ASSERT_TRUE(ParseSortResult(ReadFileBytes(SortResultPath(tank.Block, "PLX", "Snp1")),
                                expected.Records().size(), sort, reason))
        << reason;
    for (size_t n = 1; n + 1 < expected.Records().size(); ++n) {
        EXPECT_EQ(SortCodeOfRecord(sort, n, -1), expected.Records()[n].SortCode) << n;
    }
    const ProgramRun whole = RunTool(BRINDLE_CLI_PATH, {S(tank.Plx)});
    ASSERT_EQ(whole.ExitStatus, 0) << whole.Err;
    EXPECT_EQ(ReadFileBytes(tank.Index), expected.IndexBytes());
}

TEST(SpikeStoreRoundTrip, AFileOfAnotherBlockIsRefusedAndOneWithoutSpikesIsSkipped) {
    Tank tank(TwoStoreBlock());
    Tank other(TwoStoreBlock(0.003)); // as many spikes, the second store's 2 ms later
    Export(other, "Snp2");
    ASSERT_TRUE(wxCopyFile(other.Plx, tank.Plx));
    const auto before = Snapshot(tank.Block);

    const ProgramRun refused = RunTool(BRINDLE_CLI_PATH, {S(tank.Plx)});

    EXPECT_EQ(refused.ExitStatus, 1);
    EXPECT_NE(refused.Err.find("the spikes' times differ from the block's: is this PLX file from "
                               "another block? 12 of 12 spikes differ by more than a tick; the "
                               "first, spike 1 (channel 3), is at 0.103000 s in the PLX file and "
                               "at 0.101000 s in "),
              std::string::npos)
        << refused.Err;
    EXPECT_EQ(testkit::LastLine(refused.Err)
                  .rfind("brindle-cli: 0 done, 0 skipped, 1 failed; failed ", 0),
              0u);
    EXPECT_EQ(Snapshot(tank.Block), before);

    // A sorter that took every spike out: nothing to write back, skipped with its reason,
    // status 0.
    PlxFile empty = PlxFile::Load(tank.Plx);
    std::erase_if(empty.Blocks, [](const testkit::PlxBlock& block) {
        return block.Header.BlockType == PlxSpikeBlock;
    });
    empty.Save(tank.Plx);
    for (const bool sortFile : {false, true}) {
        std::vector<std::string> arguments = {S(tank.Plx)};
        if (sortFile) {
            arguments.insert(arguments.begin(), {"--sort-file", "PLX"});
        }
        const ProgramRun skipped = RunTool(BRINDLE_CLI_PATH, arguments);
        EXPECT_EQ(skipped.ExitStatus, 0) << skipped.Err;
        EXPECT_EQ(testkit::LastLine(skipped.Err),
                  "brindle-cli: 0 done, 1 skipped, 0 failed; skipped " + S(tank.Plx) +
                      " (nothing to write back: it holds no spikes)");
        EXPECT_EQ(Snapshot(tank.Block), before);
    }
}
