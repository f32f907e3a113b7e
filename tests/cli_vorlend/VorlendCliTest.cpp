// vorlend-cli run as a program on blocks built in code: options, messages and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "PlxFile.h"
#include "RunProgram.h"

using testkit::ProgramRun;
using testkit::RunProgram;
#include "TankBuilder.h"
#include "tank/BlockFolder.h"
#include "tank/TankIndexRecord.h"

using testkit::PlxFile;
using testkit::StoreCode;
using testkit::TankBuilder;

namespace {

ProgramRun Cli(const std::vector<std::string>& arguments) {
    // Runs the program through RunProgram's defaults, with no working folder of its own, so the
    // tests pass absolute paths.
    return RunProgram(VORLEND_CLI_PATH, arguments);
}

std::string Str(const wxString& text) {
    return text.ToStdString();
}

// Two snippet stores (Snp1 comes first in code order: the fourth character weighs most), two
// stream stores, a strobe store; channels 1 to 3.
TankBuilder StoresBlock() {
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(1000.0, 1);
    // Six rounds make channels 1, 2, 3, 1, 2, 3, so each channel gets two records per store. The
    // eNeu sort code alternates 0 and 1, and the times 1000.1 to 1000.6 fall between the marks at
    // 1000.0 and 1001.0.
    for (int i = 0; i < 6; ++i) {
        const uint16_t channel = static_cast<uint16_t>(1 + i % 3);
        const double t = 1000.0 + 0.1 * (i + 1);
        // The eNeu waveforms have 30 points and the Snp1 waveforms 20, so the PLX waveform length
        // shows which snippet store was exported.
        tank.AddSnip("eNeu", channel, static_cast<uint16_t>(i % 2), t,
                     std::vector<float>(30, 0.001f));
        tank.AddSnip("Snp1", channel, 0, t, std::vector<float>(20, -0.001f));
        tank.AddStream("LFP1", channel, t, 2, std::vector<double>(16, 1000));
        tank.AddStream("Wav1", channel, t, 0, std::vector<double>(4, 0.0005));
        tank.AddStrobe("Strb", t, i);
    }
    tank.AddMark(1001.0, 2);
    return tank;
}

std::vector<std::string> Names(const wxString& folder) {
    // Lists files, folders and hidden entries, sorted so that comparisons do not depend on
    // directory order.
    std::vector<std::string> names;
    wxDir dir(folder);
    wxString name;
    for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         found; found = dir.GetNext(&name)) {
        names.push_back(Str(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Store-dependent facts of a converted file: spike waveform length, continuous sample count
// per block, the number of blocks of each type.
struct Shape {
    // Each field counts the PLX data blocks of one type.
    int Spikes = 0, Events = 0, Continuous = 0;
};

Shape ShapeOf(const PlxFile& plx) {
    Shape shape;
    for (const auto& block : plx.Blocks) {
        // Each comparison adds a bool, so each block raises at most one counter.
        shape.Spikes += block.Header.BlockType == PlxSpikeBlock;
        shape.Events += block.Header.BlockType == PlxEventBlock;
        shape.Continuous += block.Header.BlockType == PlxContinuousBlock;
    }
    return shape;
}

class VorlendCli : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh temporary folder holding Block-1, and PlxPath is the file the
        // program writes beside the block folder.
        Block = StoresBlock().WriteBlock(Tank.Path(), "Block-1");
        PlxPath = Block + ".plx";
    }
    testkit::TempFolder Tank;
    wxString Block;
    wxString PlxPath;
};

} // namespace

TEST_F(VorlendCli, ConvertsWithTheFirstStoreOfEachKindAndSaysWhereTheFileWent) {
    // With no options, the six strobe records give six event blocks and the two marks add none.
    // The six LFP1 records give six continuous blocks, and stdout carries only the new file's
    // path.
    const ProgramRun run = Cli({Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Out, Str(PlxPath) + "\n");
    EXPECT_NE(run.Err.find("Block 1 of 1: Block-1"), std::string::npos) << run.Err;
    const PlxFile plx = PlxFile::Load(PlxPath);
    EXPECT_EQ(plx.Header.PointsPerWaveform, 20); // Snp1, not eNeu
    EXPECT_EQ(plx.Blocks[0].Header.NumberOfWordsInWaveform, 20);
    const Shape shape = ShapeOf(plx);
    EXPECT_EQ(shape.Spikes, 6);
    EXPECT_EQ(shape.Events, 6);
    EXPECT_EQ(shape.Continuous, 6);
    // Channel 1 gets the records of rounds 0 and 3, each with 16 samples.
    EXPECT_EQ(plx.Header.EventCounts[300], 2 * 16); // LFP1 channel 1: two blocks of 16
    // Only the block and its PLX remain, so the conversion leaves no temporary files behind.
    EXPECT_EQ(Names(Tank.Path()), (std::vector<std::string>{"Block-1", "Block-1.plx"}));
}

TEST_F(VorlendCli, OptionsChooseStoresChannelsAndScaling) {
    // "2-3" keeps rounds 1, 2, 4 and 5, giving four spike and four continuous blocks.
    // "--event=none" removes every event block, and Wav1 supplies the continuous data.
    const ProgramRun run = Cli({"--spike", "eNeu", "--event=none", "--lfp", "Wav1", "--channels",
                                "2-3", "--no-waveforms", "--scale", "2e6", "--max-preamp", "8",
                                "--adc-bits=12", "--sorter", "boxsort", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const PlxFile plx = PlxFile::Load(PlxPath);
    const Shape shape = ShapeOf(plx);
    EXPECT_EQ(shape.Spikes, 4);
    EXPECT_EQ(shape.Events, 0);
    EXPECT_EQ(shape.Continuous, 4);
    EXPECT_EQ(plx.Header.PointsPerWaveform, 30);
    // The integer division gives 32 / 4 = 8.
    EXPECT_EQ(plx.Header.PointsBeforeThreshold, 8); // BoxSort: (30 + 2) / 4
    ASSERT_EQ(plx.SpikeChannels.size(), 2u);
    EXPECT_EQ(plx.SpikeChannels[0].SortMethod, 1);
    EXPECT_EQ(plx.Header.SpikeSampleBits, 12);
    EXPECT_EQ(plx.Header.SpikeRangeMillivolts, 8);
    EXPECT_EQ(plx.Header.WaveformRate, 0);
    for (const auto& block : plx.Blocks) {
        // Only channels 2 and 3 were asked for, so no spike block may be on channel 1, and
        // continuous blocks must not be on channel 0.
        EXPECT_NE(block.Header.Channel, block.Header.BlockType == PlxSpikeBlock ? 1 : 0);
        if (block.Header.BlockType == PlxContinuousBlock) {
            // 0.5 mV of float samples: 0.0005 × 0.5 × 2^12 × 1000 ÷ 8 = 128 counts.
            EXPECT_EQ(block.Samples, std::vector<int16_t>(4, 128));
        }
    }
}

TEST_F(VorlendCli, AnExistingPlxIsLeftAloneUnlessOverwriteIsGiven) {
    // A three-byte file already sits at the output path. Without --overwrite the run exits 1 and
    // leaves those bytes as they were.
    testkit::WriteFileBytes(PlxPath, {'o', 'l', 'd'});
    ProgramRun run = Cli({Str(Block)});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Err.find("already exists"), std::string::npos) << run.Err;
    EXPECT_EQ(testkit::ReadFileBytes(PlxPath), (std::vector<unsigned char>{'o', 'l', 'd'}));

    // With --overwrite the same run replaces the file with a full conversion of all six spikes.
    run = Cli({"--overwrite", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(ShapeOf(PlxFile::Load(PlxPath)).Spikes, 6);
}

TEST_F(VorlendCli, BadInputIsRefusedBeforeAnythingIsWritten) {
    // An empty folder supplies the case of a folder without a .tsq index.
    ASSERT_TRUE(wxFileName::Mkdir(Tank / "Empty"));
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{Str(Tank / "Missing")}, "no such folder"},
        {{Str(FindFirstBlockFile(Block, "*.tev"))}, "not a folder"},
        {{Str(Tank / "Empty")}, "is not a tank block: it has no .tsq index file"},
        {{"--spike", "Snp9", Str(Block)},
         "no snippet store 'Snp9' (its snippet stores: Snp1, eNeu)"},
        {{"--lfp", "eNeu", Str(Block)}, "no stream store 'eNeu'"},
        {{"--event", "toolong", Str(Block)}, "1 to 4 characters"},
        {{"--spike", "none", "--event", "none", "--lfp", "none", Str(Block)}, "nothing to export"},
        {{"--scale", "0", Str(Block)}, "--scale takes a number"},
        {{"--scale", "1e999", Str(Block)}, "--scale takes a number"},
        {{"--scale", "12abc", Str(Block)}, "--scale takes a number"},
        {{"--max-preamp", "4.5", Str(Block)}, "--max-preamp takes a whole number from 1 to 65535"},
        {{"--max-preamp", "0", Str(Block)}, "--max-preamp takes"},
        {{"--adc-bits", "33", Str(Block)}, "--adc-bits takes a whole number from 1 to 32"},
        {{"--channels", "0-3", Str(Block)}, "--channels takes"},
        {{"--channels", "4-2", Str(Block)}, "--channels takes"},
        {{"--channels", "1,,2", Str(Block)}, "--channels takes"},
        {{"--channels", "1-4", "--all-blocks", Str(Block)}, "cannot be used with --all-blocks"},
        {{"--sorter", "Klusta", Str(Block)}, "--sorter takes"},
        {{"--frobnicate", Str(Block)}, "unknown option --frobnicate"},
        {{Str(Block), "--spike"}, "--spike needs a value"},
        {{"--overwrite=yes", Str(Block)}, "--overwrite takes no value"},
        {{Str(Block), Str(Block)}, "one block folder only"},
        {{}, "no block folder given"},
    };
    for (const auto& c : cases) {
        // Every refusal must exit 2 with its message on stderr and nothing on stdout.
        const ProgramRun run = Cli(c.Arguments);
        EXPECT_EQ(run.ExitStatus, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    // After all the refused runs the folder still holds only what the test made, so none of them
    // wrote a file.
    EXPECT_EQ(Names(Tank.Path()), (std::vector<std::string>{"Block-1", "Empty"}));
}

TEST_F(VorlendCli, ListShowsStoresAndChannelsAndWritesNothing) {
    const ProgramRun run = Cli({"--list", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const char* const lines[] = {
        "LFP1   lfp    int16          1017.25          6  1-3",
        "Snp1   spike  float32       24414.06          6  1-3",
        "Strb   event  float32              0          6  none",
        "Channels: 1-3",
        "Chosen by default: spike Snp1 event Strb lfp LFP1",
    };
    for (const char* line : lines) {
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out;
    }
    // Stores in code order: LFP1 < Wav1 < Strb < Snp1 < eNeu as little-endian numbers.
    EXPECT_LT(run.Out.find("Wav1"), run.Out.find("Strb"));
    EXPECT_LT(run.Out.find("Snp1"), run.Out.find("eNeu"));
    // --list writes no PLX.
    EXPECT_EQ(Names(Tank.Path()), std::vector<std::string>{"Block-1"});
}

TEST_F(VorlendCli, AllBlocksConvertsEveryBlockOfTheTank) {
    StoresBlock().WriteBlock(Tank.Path(), "Block-2");
    // Block-3 holds only a mark, so none of the chosen stores is present.
    TankBuilder other; // a block without the chosen stores still gives a (near empty) file
    other.AddMark(5.0, 1);
    other.WriteBlock(Tank.Path(), "Block-3");
    // Notes has no index, and the run gets no PLX for it and counts only the three blocks.
    ASSERT_TRUE(wxFileName::Mkdir(Tank / "Notes"));
    const ProgramRun run = Cli({"--all-blocks", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(Names(Tank.Path()),
              (std::vector<std::string>{"Block-1", "Block-1.plx", "Block-2", "Block-2.plx",
                                        "Block-3", "Block-3.plx", "Notes"}));
    EXPECT_NE(run.Err.find("of 3: "), std::string::npos) << run.Err;
    // The conversion of Block-3 has a header but no data blocks.
    EXPECT_EQ(PlxFile::Load(Tank / "Block-3.plx").Blocks.size(), 0u);
}

TEST_F(VorlendCli, ABlockThatFailsGivesItsReasonAndStatusOne) {
    StoresBlock().WriteBlock(Tank.Path(), "Block-2");
    ASSERT_TRUE(wxFileName::Mkdir(Tank / "Block-2.plx")); // no file can take this name
    // A folder stands at Block-2.plx, so writing fails even with --overwrite. Block-1 still
    // converts, the run ends with status 1, and stdout lists only Block-1's path.
    const ProgramRun run = Cli({"--all-blocks", "--overwrite", Str(Block)});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Err.find("Block-2: not converted: cannot put the new file in place of"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("1 of 2 blocks converted"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, Str(PlxPath) + "\n");
}

TEST_F(VorlendCli, FailedChecksAreWarningsShownOnceAndCounted) {
    TankBuilder tank;
    for (int i = 0; i < 3; ++i) {
        // AddSnip returns the record, so setting DataFormat to 1 on each of the three snips makes
        // the format check fail three times. The warning text appears once, followed by a total of
        // 3.
        tank.AddSnip("eNeu", 1, 0, 1.0 + i, {0.001f}).DataFormat = 1;
    }
    const wxString block = tank.WriteBlock(Tank.Path(), "Odd");
    const ProgramRun run = Cli({Str(block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err; // the block is converted all the same
    EXPECT_NE(run.Err.find("warning: failed check \"0==db.format\" in VorlendApp::DoConversion"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("\"0==db.format\" failed 3 times in all"), std::string::npos) << run.Err;
}

TEST(VorlendCliInfo, HelpAndVersion) {
    ProgramRun run = Cli({"--help"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_NE(run.Out.find("Usage: vorlend-cli [options] BLOCK_FOLDER"), std::string::npos);
    run = Cli({"--version"});
    EXPECT_EQ(run.ExitStatus, 0);
    // rfind with position 0 matches only at the start, so the version output must begin with the
    // program name.
    EXPECT_EQ(run.Out.rfind("vorlend-cli ", 0), 0u) << run.Out;
}

TEST(VorlendCliDemo, ADemoBlockConvertsWithEveryRecordAccountedFor) {
    testkit::TempFolder folder;
    const wxString tank = folder / "Demo";
    // Builds a demo tank with the separate generator program, and the converted block must then
    // give no warnings at all.
    ProgramRun run = RunProgram(MAKE_DEMO_TANK_PATH, {"--out", Str(tank), "--size", "3M"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const wxString block = tank + "/Block-1";
    run = Cli({Str(block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err.find("warning"), std::string::npos) << run.Err;

    // Every Snip, strobe and LFP1 record of the index has its block, in index order.
    const std::vector<unsigned char> index = testkit::ReadFileBytes(block + "/Demo_Block-1.tsq");
    std::vector<int> expectedTypes;
    // The loop steps through the index one whole record at a time and ignores any partial record
    // at the end. memcpy copies each record out of the byte buffer.
    for (size_t at = 0; at + sizeof(TankIndexRecord) <= index.size();
         at += sizeof(TankIndexRecord)) {
        TankIndexRecord record;
        std::memcpy(&record, index.data() + at, sizeof record);
        const auto code = static_cast<uint32_t>(record.Code);
        // Each eNeu Snip, each Strb strobe (on or off) and each LFP1 Stream record should become
        // one PLX block of the matching type. Comparing the two sequences checks both completeness
        // and order.
        if (record.Type == Snip && code == StoreCode("eNeu")) {
            expectedTypes.push_back(PlxSpikeBlock);
        } else if ((record.Type == StrobeOn || record.Type == StrobeOff) &&
                   code == StoreCode("Strb")) {
            expectedTypes.push_back(PlxEventBlock);
        } else if (record.Type == Stream && code == StoreCode("LFP1")) {
            expectedTypes.push_back(PlxContinuousBlock);
        }
    }
    const PlxFile plx = PlxFile::Load(block + ".plx");
    std::vector<int> types;
    for (const auto& b : plx.Blocks) {
        types.push_back(b.Header.BlockType);
    }
    EXPECT_EQ(types, expectedTypes);
    // More than 100 spike blocks show that the demo really exercised the conversion.
    EXPECT_GT(std::count(types.begin(), types.end(), PlxSpikeBlock), 100);
}
