// vorlend-cli's --sort: spikes take their units from a sort kept beside the block, which --list
// names; a block converted, sorted and converted again with its sort gets its units back.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "PlxFile.h"
#include "RunProgram.h"
#include "SortFiles.h"
#include "TankBuilder.h"

using testkit::PlxFile;
using testkit::ProgramRun;
using testkit::TankBuilder;

namespace {

ProgramRun Cli(const std::vector<std::string>& arguments) {
    return testkit::RunProgram(VORLEND_CLI_PATH, arguments);
}

std::string Str(const wxString& text) {
    return text.ToStdString();
}

// Spikes of two snippet stores (or only the first) on channels 1 to 3, with a strobe among them.
TankBuilder SpikesBlock(bool secondSnippetStore = true) {
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(1000.0, 1);
    for (int i = 0; i < 9; ++i) {
        const uint16_t channel = static_cast<uint16_t>(1 + i % 3);
        const double t = 1000.0 + 0.1 * (i + 1);
        tank.AddSnip("eNeu", channel, static_cast<uint16_t>(i % 2), t,
                     std::vector<float>(8, 0.001f * static_cast<float>(i)));
        if (secondSnippetStore) {
            tank.AddSnip("Snp1", channel, 0, t, std::vector<float>(4, -0.001f));
        }
        tank.AddStrobe("Strb", t, i);
    }
    tank.AddMark(1001.0, 2);
    return tank;
}

struct Spike {
    int Channel;
    int Unit;
    bool operator==(const Spike&) const = default;
};

std::vector<Spike> SpikesOf(const PlxFile& plx) {
    std::vector<Spike> spikes;
    for (const testkit::PlxBlock* block : plx.SpikeBlocks()) {
        spikes.push_back({block->Header.Channel, block->Header.Unit});
    }
    return spikes;
}

void PrintTo(const Spike& spike, std::ostream* out) {
    *out << "ch" << spike.Channel << "/u" << spike.Unit;
}

class VorlendCliSort : public ::testing::Test {
protected:
    void SetUp() override {
        Block = Tank.Path() + "/Block-1";
        SpikesBlock().WriteBlock(Tank.Path(), "Block-1");
        PlxPath = Block + ".plx";
    }
    testkit::TempFolder Tank;
    wxString Block;
    wxString PlxPath;
};

} // namespace

TEST_F(VorlendCliSort, ListNamesTheSortsOfEachSnippetStore) {
    const SortResult sort = testkit::SortOf(SpikesBlock(), "eNeu");
    for (const char* name : {"sort-10", "PLX", "sort-2"}) {
        testkit::WriteSort(Block, name, "eNeu", sort);
    }
    const ProgramRun run = Cli({"--list", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_NE(run.Out.find("Sorts of Snp1: none\nSorts of eNeu: PLX, sort-2, sort-10\n"),
              std::string::npos)
        << run.Out;
}

TEST_F(VorlendCliSort, ANameThatIsNoSortFolderIsRefusedBeforeAnythingIsWritten) {
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{"--sort", "..", Str(Block)}, "--sort: \"..\" names a folder that is already there"},
        {{"--sort", "PLX/../PLX", Str(Block)}, "--sort: \"PLX/../PLX\" holds a \"/\""},
        {{"--sort=", Str(Block)}, "--sort: a sort needs a name"},
        {{Str(Block), "--sort"}, "--sort needs a value"},
        {{"--spike", "none", "--sort", "PLX", Str(Block)}, "--spike none exports none"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Cli(c.Arguments);
        EXPECT_EQ(run.ExitStatus, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
    EXPECT_FALSE(wxFileName::Exists(PlxPath));
}

TEST_F(VorlendCliSort, EveryBlockWithoutTheSortFailsWithItsReasonAndTheOthersConvert) {
    SpikesBlock().WriteBlock(Tank.Path(), "Block-2");
    testkit::WriteSort(Block, "PLX", "eNeu",
                       testkit::SortOf(SpikesBlock(), "eNeu", {{2, 5}})); // the first spike
    const ProgramRun run = Cli({"--all-blocks", "--spike", "eNeu", "--sort", "PLX", Str(Block)});
    EXPECT_EQ(run.ExitStatus, 1) << run.Err;
    EXPECT_NE(run.Err.find("1 done, 0 skipped, 1 failed; failed " + Str(Tank / "Block-2") +
                           " (the block has no sort \"PLX\" of the spike store eNeu"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(SpikesOf(PlxFile::Load(PlxPath)).front(), (Spike{1, 5}));
    EXPECT_FALSE(wxFileName::Exists(Tank / "Block-2.plx"));
}

// The whole round trip: the block is converted, its PLX file sorted, the sorter's units written
// back by brindle-cli into a sort file beside the block, and the block converted again with that
// sort. The sorter's units come back, and the recorded index is never changed.
TEST_F(VorlendCliSort, ASortedBlockConvertedAgainWithItsSortGivesBackTheSortersUnits) {
    // Brindle pairs the PLX file's spikes with every snippet record of the index: one store.
    const TankBuilder tank = SpikesBlock(false);
    tank.WriteBlock(Tank.Path(), "Block-1");
    const wxString tsq = Block + "/" + wxFileName(Tank.Path()).GetFullName() + "_Block-1.tsq";
    const std::vector<unsigned char> recordedIndex = testkit::ReadFileBytes(tsq);
    ProgramRun run = Cli({"--spike", "eNeu", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;

    // The sorter's work: new units in the PLX file.
    PlxFile sorted = PlxFile::Load(PlxPath);
    const int16_t sorterUnits[] = {3, 1, 2, 2, 0, 4, 7, 1, 3};
    size_t spike = 0;
    for (testkit::PlxBlock& block : sorted.Blocks) {
        if (block.Header.BlockType == PlxSpikeBlock) {
            ASSERT_LT(spike, std::size(sorterUnits));
            block.Header.Unit = sorterUnits[spike++];
        }
    }
    ASSERT_EQ(spike, std::size(sorterUnits));
    sorted.Save(PlxPath);
    const ProgramRun written =
        testkit::RunProgram(BRINDLE_CLI_PATH, {"--sort-file", "PLX", Str(PlxPath)});
    ASSERT_EQ(written.ExitStatus, 0) << written.Err;
    ASSERT_EQ(testkit::ReadFileBytes(tsq), recordedIndex);

    run = Cli({"--spike", "eNeu", "--sort", "PLX", "--overwrite", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const PlxFile again = PlxFile::Load(PlxPath);
    EXPECT_EQ(SpikesOf(again), SpikesOf(sorted));
    // The header counts the units the blocks carry: channel 1 holds units 3, 2 and 7.
    EXPECT_EQ(again.Header.SpikeCounts[1][3], 1);
    EXPECT_EQ(again.Header.SpikeCounts[1][2], 1);
    EXPECT_EQ(again.Header.SpikeCounts[1][0], 0);
    ASSERT_EQ(again.SpikeChannels.size(), 3u);
    EXPECT_EQ(again.SpikeChannels[0].UnitCount, 3);
    EXPECT_EQ(testkit::ReadFileBytes(tsq), recordedIndex);
}
