// vorlend-cli run as a program on blocks built in code: options, messages and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "PlxFile.h"
#include "RunProgram.h"

using testkit::ProgramRun;
using testkit::RunProgram;
#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/TankIndexRecord.h"
#include "tests/engine/batch/BrokenTank.h"

using testkit::PlxFile;
using testkit::StoreCode;
using testkit::TankBuilder;

namespace {

// Runs the built vorlend-cli as a separate program. Each test then reads the exit status, stdout
// and stderr from the returned ProgramRun, so the program's own printing and exit paths are what
// get tested.
ProgramRun Cli(const std::vector<std::string>& arguments) {
    return RunProgram(VORLEND_CLI_PATH, arguments);
}

// Turns a wxString path into the std::string form that arguments and expected messages are built
// from.
std::string Str(const wxString& text) {
    return text.ToStdString();
}

// Two snippet stores (Snp1 comes first in code order: the fourth character weighs most), two
// stream stores, a strobe store; channels 1 to 3.
TankBuilder StoresBlock() {
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(1000.0, 1);
    // Six passes put i % 3 on channels 1, 2, 3, 1, 2, 3, so each channel gets two records of every
    // store. The times run from 1000.1 to 1000.6, and eNeu's unit alternates 0, 1. The counts of 6
    // and the "1-3" channel lists that the tests expect come from this loop.
    for (int i = 0; i < 6; ++i) {
        const uint16_t channel = static_cast<uint16_t>(1 + i % 3);
        const double t = 1000.0 + 0.1 * (i + 1);
        // eNeu waveforms have 30 points and Snp1 waveforms have 20. The tests tell which spike
        // store was taken from PointsPerWaveform: 20 by default, 30 when --spike eNeu is given.
        tank.AddSnip("eNeu", channel, static_cast<uint16_t>(i % 2), t,
                     std::vector<float>(30, 0.001f));
        tank.AddSnip("Snp1", channel, 0, t, std::vector<float>(20, -0.001f));
        // LFP1 gets 16 samples a record and Wav1 gets 4. --list shows LFP1 as int16, and the
        // options test reads Wav1's samples as floats. Both stores sit on channels 1 to 3, so
        // --channels and --lfp can be checked against either one.
        tank.AddStream("LFP1", channel, t, 2, std::vector<double>(16, 1000));
        tank.AddStream("Wav1", channel, t, 0, std::vector<double>(4, 0.0005));
        tank.AddStrobe("Strb", t, i);
    }
    tank.AddMark(1001.0, 2);
    return tank;
}

// Lists every entry of a folder: files, folders and hidden ones. The tests compare this list with
// an exact one to prove that a run wrote only the PLX files it should, and nothing beside them.
std::vector<std::string> Names(const wxString& folder) {
    std::vector<std::string> names;
    wxDir dir(folder);
    wxString name;
    for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         found; found = dir.GetNext(&name)) {
        names.push_back(Str(name));
    }
    // wxDir returns entries in whatever order the file system keeps. Sorting makes the comparison
    // independent of that order.
    std::sort(names.begin(), names.end());
    return names;
}

// Store-dependent facts of a converted file: spike waveform length, continuous sample count
// per block, the number of blocks of each type.
struct Shape {
    // Only the count of blocks of each type is kept. A block of any other type adds to none of the
    // three fields.
    int Spikes = 0, Events = 0, Continuous = 0;
};

Shape ShapeOf(const PlxFile& plx) {
    Shape shape;
    for (const auto& block : plx.Blocks) {
        // The bool from each comparison adds 1 or 0, so a block counts toward at most one field.
        shape.Spikes += block.Header.BlockType == PlxSpikeBlock;
        shape.Events += block.Header.BlockType == PlxEventBlock;
        shape.Continuous += block.Header.BlockType == PlxContinuousBlock;
    }
    return shape;
}

// Each test gets a fresh temporary tank holding Block-1, built by StoresBlock. The converter
// writes its file beside the block folder, named after the folder with ".plx" added; PlxPath holds
// that name.
class VorlendCli : public ::testing::Test {
protected:
    void SetUp() override {
        Block = StoresBlock().WriteBlock(Tank.Path(), "Block-1");
        PlxPath = Block + ".plx";
    }
    testkit::TempFolder Tank;
    wxString Block;
    wxString PlxPath;
};

} // namespace

// With no options, the first store of each kind in code order is taken: Snp1, Strb and LFP1. That
// gives six spike, six event and six continuous blocks. Stdout holds only the written path, and
// the progress line goes to stderr.
TEST_F(VorlendCli, ConvertsWithTheFirstStoreOfEachKindAndSaysWhereTheFileWent) {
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
    EXPECT_EQ(plx.Header.EventCounts[300], 2 * 16); // LFP1 channel 1: two blocks of 16
    // Only the PLX file appears beside the block, so no temporary or side file is left behind.
    EXPECT_EQ(Names(Tank.Path()), (std::vector<std::string>{"Block-1", "Block-1.plx"}));
}

// --channels 2-3 keeps four of the six records (i = 1, 2, 4, 5), which gives 4 eNeu spike blocks
// and 4 Wav1 continuous blocks. --event=none leaves no event blocks. --scale, --max-preamp and
// --adc-bits together set the 128 counts worked out below.
TEST_F(VorlendCli, OptionsChooseStoresChannelsAndScaling) {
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
    EXPECT_EQ(plx.Header.PointsBeforeThreshold, 8); // BoxSort: (30 + 2) / 4
    ASSERT_EQ(plx.SpikeChannels.size(), 2u);
    EXPECT_EQ(plx.SpikeChannels[0].SortMethod, 1);
    EXPECT_EQ(plx.Header.SpikeSampleBits, 12);
    EXPECT_EQ(plx.Header.SpikeRangeMillivolts, 8);
    EXPECT_EQ(plx.Header.WaveformRate, 0);
    // Spike blocks keep the store's channel numbers, so none may be 1 once channel 1 is left out.
    // Every other block must not be on channel 0: continuous channels are numbered from 0, as the
    // .sev test below shows, so 0 would mean channel 1.
    for (const auto& block : plx.Blocks) {
        EXPECT_NE(block.Header.Channel, block.Header.BlockType == PlxSpikeBlock ? 1 : 0);
        if (block.Header.BlockType == PlxContinuousBlock) {
            // 0.5 mV of float samples: 0.0005 × 0.5 × 2^12 × 1000 ÷ 8 = 128 counts.
            EXPECT_EQ(block.Samples, std::vector<int16_t>(4, 128));
        }
    }
}

// The older file holds three bytes that are not a PLX file. It is compared byte for byte after the
// first run to prove that it was not opened for writing.
TEST_F(VorlendCli, AnExistingPlxIsLeftAloneUnlessOverwriteIsGiven) {
    testkit::WriteFileBytes(PlxPath, {'o', 'l', 'd'});
    ProgramRun run = Cli({Str(Block)});
    // A kept file gives status 1, which marks a block that was not done. Status 2 is kept for
    // mistakes of the command line.
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Err.find("already exists"), std::string::npos) << run.Err;
    EXPECT_EQ(testkit::ReadFileBytes(PlxPath), (std::vector<unsigned char>{'o', 'l', 'd'}));

    // --overwrite on the same block then replaces the file with a real conversion that has six
    // spike blocks.
    run = Cli({"--overwrite", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(ShapeOf(PlxFile::Load(PlxPath)).Spikes, 6);
}

// Every case must end with status 2 and an empty stdout. The Names check after the loop proves
// that no case wrote a PLX file or any other entry.
TEST_F(VorlendCli, BadInputIsRefusedBeforeAnythingIsWritten) {
    // The Empty folder exists so that the "not a block" case has a real folder with nothing in it.
    ASSERT_TRUE(wxFileName::Mkdir(Tank / "Empty"));
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{Str(Tank / "Missing")}, ": there is no such folder"},
        {{Str(FindFirstBlockFile(Block, "*.tev"))}, ": it is not a folder"},
        // Nothing can lie under a path through a file.
        {{Str(FindFirstBlockFile(Block, "*.tev") + "/Block-1")}, ": there is no such folder"},
        {{Str(Tank / "Empty")},
         ": not a block: no index file (.tsq) or data file (.tev) in the folder"},
        {{"--spike", "Snp9", Str(Block)},
         "no snippet store 'Snp9' (its snippet stores: Snp1, eNeu)"},
        {{"--lfp", "eNeu", Str(Block)}, "no stream store 'eNeu'"},
        {{"--event", "toolong", Str(Block)}, "1 to 4 characters"},
        {{"--spike", "none", "--event", "none", "--lfp", "none", Str(Block)}, "nothing to export"},
        {{"--scale", "0", Str(Block)}, "--scale takes a number above 0"},
        {{"--scale", "-5", Str(Block)}, "--scale takes a number above 0, not '-5'"},
        {{"--scale", "1e999", Str(Block)}, "--scale takes a number"},
        {{"--scale", "12abc", Str(Block)}, "--scale takes a number"},
        {{"--max-preamp", "4.5", Str(Block)}, "--max-preamp takes a whole number from 1 to 65535"},
        {{"--max-preamp", "0", Str(Block)}, "--max-preamp takes"},
        {{"--adc-bits", "33", Str(Block)}, "--adc-bits takes a whole number from 1 to 32"},
        {{"--timestamp-rate", "999", Str(Block)},
         "--timestamp-rate takes a whole number from 1000 to 1000000, not '999'"},
        {{"--timestamp-rate", "40kHz", Str(Block)}, "--timestamp-rate takes"},
        {{"--channels", "0-3", Str(Block)}, "--channels takes"},
        {{"--channels", "4-2", Str(Block)}, "--channels takes"},
        {{"--channels", "1,,2", Str(Block)}, "--channels takes"},
        {{"--channels", "65536", Str(Block)}, "--channels takes channel numbers from 1 to 65535"},
        {{"--channels", "1-65536", Str(Block)}, "not '1-65536'"},
        {{"--channels", "1-4", "--all-blocks", Str(Block)}, "cannot be used with --all-blocks"},
        {{"--sorter", "Klusta", Str(Block)}, "--sorter takes"},
        {{"--frobnicate", Str(Block)}, "unknown option --frobnicate"},
        {{Str(Block), "--spike"}, "--spike needs a value"},
        {{"--overwrite=yes", Str(Block)}, "--overwrite takes no value"},
        {{Str(Block), Str(Block)}, "one block folder only"},
        {{}, "no block folder given"},
    };
    // Each message is looked up as a part of stderr, not as all of it. The program name and the
    // path printed around the message do not have to be repeated in the table.
    for (const auto& c : cases) {
        const ProgramRun run = Cli(c.Arguments);
        EXPECT_EQ(run.ExitStatus, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_EQ(Names(Tank.Path()), (std::vector<std::string>{"Block-1", "Empty"}));
}

// Each store line has its name, kind, sample format, rate, record count and channels. The counts
// of 6 come from StoresBlock's loop, and Strb's "none" shows that strobes have no channels to
// choose.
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
    // --list writes nothing beside the block.
    EXPECT_EQ(Names(Tank.Path()), std::vector<std::string>{"Block-1"});
}

// Stores whose first record is of no listed type are named after the offered ones; an index that
// names more than a recording does (random bytes name tens of thousands) gets a count instead.
TEST_F(VorlendCli, ListNamesStoresOfOtherTypesOrCountsThem) {
    // The first case has few enough marker stores to name them; the second has enough that only a
    // count is printed.
    struct Case {
        int Stores;
        const char* Line;
    };
    const Case cases[] = {
        {2, "Stores of other types, not offered: Mk00, Mk01\n"},
        {40, "Stores of other types, not offered: 40\n"},
    };
    for (const Case& c : cases) {
        TankBuilder tank = StoresBlock();
        for (int i = 0; i < c.Stores; ++i) {
            TankIndexRecord marker{};
            marker.Size = 10;
            marker.Type = Mark;
            // i / 10 and i % 10 give two digits, so the stores run Mk00, Mk01 and so on up to Mk39
            // for 40 stores.
            const std::string name = "Mk" + std::to_string(i / 10) + std::to_string(i % 10);
            marker.Code = static_cast<int32_t>(testkit::StoreCode(name.c_str()));
            // Channel 9 lies outside 1 to 3, so the "Channels: 1-3" line shows that marker stores
            // add no channel.
            marker.Channel = 9; // a channel of no store that exports channels: not offered
            tank.AddRecord(marker);
        }
        const wxString block = tank.WriteBlock(Tank.Path(), wxString::Format("Block-%d", c.Stores));
        const ProgramRun run = Cli({"--list", Str(block)});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_NE(run.Out.find(c.Line), std::string::npos) << run.Out;
        // The trailing space matches a table row, which starts with the store name and padding.
        // The name inside the "not offered" line is followed by a comma or a newline, so it does
        // not match.
        EXPECT_EQ(run.Out.find("Mk00 "), std::string::npos) << "listed as a store:\n" << run.Out;
        EXPECT_NE(run.Out.find("Channels: 1-3\n"), std::string::npos) << run.Out;
    }
}

// Block-3 holds only a mark, so it lacks the stores chosen from Block-1. It fails, and the run
// ends with status 1 even though two blocks were converted. Notes is an empty folder and is
// skipped.
TEST_F(VorlendCli, AllBlocksConvertsEveryBlockOfTheTank) {
    StoresBlock().WriteBlock(Tank.Path(), "Block-2");
    TankBuilder other; // a block without the chosen stores fails, and gets no file
    other.AddMark(5.0, 1);
    other.WriteBlock(Tank.Path(), "Block-3");
    ASSERT_TRUE(wxFileName::Mkdir(Tank / "Notes"));
    const ProgramRun run = Cli({"--all-blocks", Str(Block)});
    EXPECT_EQ(run.ExitStatus, 1) << run.Err;
    EXPECT_EQ(Names(Tank.Path()), (std::vector<std::string>{"Block-1", "Block-1.plx", "Block-2",
                                                            "Block-2.plx", "Block-3", "Notes"}));
    // The progress counts three blocks. Notes is not counted, since it is no block.
    EXPECT_NE(run.Err.find("of 3: "), std::string::npos) << run.Err;
    EXPECT_EQ(testkit::LastLine(run.Err),
              "vorlend-cli: 2 done, 1 skipped, 1 failed; skipped " + Str(Tank / "Notes") +
                  " (not a block: no index file (.tsq) or data file (.tev) in the folder); "
                  "failed " +
                  Str(Tank / "Block-3") +
                  " (the block has no stores Snp1, Strb and LFP1; no PLX file was written).")
        << run.Err;
    // Stdout lists the written files in name order, one per line, and lists nothing for the
    // skipped or failed entries.
    EXPECT_EQ(run.Out, Str(Tank / "Block-1.plx") + "\n" + Str(Tank / "Block-2.plx") + "\n");
}

// The tank folder itself names its blocks as well as one of them does: the stores are those of
// its first block in the order of their names.
TEST_F(VorlendCli, AllBlocksTakesTheTankFolderWithTheStoresOfItsFirstBlock) {
    // Block-10 holds only an eNeu spike. It sorts after Block-1, so Block-1 supplies the stores:
    // eNeu by option, plus Strb and LFP1, which Block-10 lacks.
    TankBuilder eNeuOnly;
    eNeuOnly.AddSnip("eNeu", 1, 0, 1000.1, std::vector<float>(30, 0.001f));
    eNeuOnly.WriteBlock(Tank.Path(), "Block-10");
    ASSERT_TRUE(wxFileName::Mkdir(Tank / "Notes"));
    // The tank path is tried with and without a trailing slash, and both must give the same
    // outcome.
    for (const std::string& typed : {Str(Tank.Path()), Str(Tank.Path()) + "/"}) {
        SCOPED_TRACE(typed);
        // The PLX file from the first pass is removed so the second pass converts Block-1 again
        // without --overwrite, instead of skipping it.
        wxRemoveFile(PlxPath);
        const ProgramRun run = Cli({"--all-blocks", "--spike", "eNeu", typed});
        EXPECT_EQ(run.ExitStatus, 1) << run.Err;
        EXPECT_EQ(run.Out, Str(PlxPath) + "\n");
        // Block-1's stores: Block-10 lacks its stream and strobe stores.
        EXPECT_EQ(testkit::LastLine(run.Err),
                  "vorlend-cli: 1 done, 1 skipped, 1 failed; skipped " + Str(Tank / "Notes") +
                      " (not a block: no index file (.tsq) or data file (.tev) in the folder); "
                      "failed " +
                      Str(Tank / "Block-10") +
                      " (the block has no stores Strb and LFP1; no PLX file was written).")
            << run.Err;
        EXPECT_FALSE(wxFileExists(Tank / "Block-10.plx"));
        EXPECT_EQ(ShapeOf(PlxFile::Load(PlxPath)).Spikes, 6);
    }
    // Without --all-blocks the tank is no block to convert.
    const ProgramRun alone = Cli({Str(Tank.Path())});
    // A tank given without --all-blocks is refused as a mistake of the command line, and stderr
    // holds exactly the one line shown.
    EXPECT_EQ(alone.ExitStatus, 2);
    EXPECT_EQ(alone.Err,
              "vorlend-cli: " + Str(Tank.Path()) +
                  ": not a block but a tank of 2 blocks, which --all-blocks converts.\n");
    // --list shows the stores the batch takes: those of the first block.
    const ProgramRun list = Cli({"--all-blocks", "--list", Str(Tank.Path())});
    // With --all-blocks, --list names the block whose stores the batch would take, which is
    // Block-1.
    EXPECT_EQ(list.ExitStatus, 0) << list.Err;
    EXPECT_NE(list.Out.find("Block " + Str(Block) + "\n"), std::string::npos) << list.Out;
}

// Channels no chosen store of the block has are a mistake of the command line, named as the
// grammar names its others; nothing is written.
TEST_F(VorlendCli, ChannelsOfNoChosenStoreAreAMistakeOfTheCommandLine) {
    // Stderr is compared whole. It must hold exactly the one mistake and the help hint, with no
    // progress or summary line.
    const struct {
        std::vector<std::string> Arguments;
        std::string Mistake;
    } cases[] = {
        {{"--channels", "5-6"},
         "channels 5-6 are in no chosen store (Snp1 has 1-3 and LFP1 has 1-3)"},
        {{"--channels", "2-4,9"},
         "channels 4,9 are in no chosen store (Snp1 has 1-3 and LFP1 has 1-3)"},
        {{"--channels", "3-4", "--spike", "none", "--lfp", "Wav1"},
         "channel 4 is in no chosen store (Wav1 has 1-3)"},
        {{"--channels", "1", "--spike", "none", "--lfp", "none"},
         "channel 1 is in no chosen store (no spike or LFP store is chosen)"},
    };
    for (const auto& c : cases) {
        // Every case ends with the same block folder, so the table lists only the options.
        std::vector<std::string> arguments = c.Arguments;
        arguments.push_back(Str(Block));
        const ProgramRun run = Cli(arguments);
        EXPECT_EQ(run.ExitStatus, 2) << run.Err;
        EXPECT_EQ(run.Err,
                  "vorlend-cli: --channels: " + c.Mistake + ".\nTry 'vorlend-cli --help'.\n");
        EXPECT_EQ(run.Out, "");
    }
    // None of the refused cases wrote a file.
    EXPECT_EQ(Names(Tank.Path()), std::vector<std::string>{"Block-1"});
    // Channels all of which a chosen store has are exported.
    const ProgramRun run =
        Cli({"--channels", "2-3", "--spike", "none", "--lfp", "Wav1", Str(Block)});
    // Channels 2 and 3 both exist in Wav1, so the run succeeds with one continuous block for each
    // of the four records on those channels.
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(ShapeOf(PlxFile::Load(PlxPath)).Continuous, 4);
}

// A stream whose records say its samples lie in .sev files, none of which is there, cannot be
// exported at all: the block fails, exit status 1, and no file is written.
TEST_F(VorlendCli, AStreamWithoutOneReadableSevFileFailsTheBlock) {
    // A record names store Sev1, whose samples lie in .sev files. No .sev file is written, so
    // there is no sample of the store to read.
    TankBuilder tank = StoresBlock();
    tank.AddRecord(testkit::ChannelFileRecord("Sev1", 1, 1000.5, 0, 4, 4, 40, 1017.25f));
    const wxString block = tank.WriteBlock(Tank.Path(), "Block-2");
    const ProgramRun run = Cli({"--lfp", "Sev1", Str(block)});
    // Status 1 with an empty stdout: the block failed, and nothing was written to report.
    EXPECT_EQ(run.ExitStatus, 1) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("vorlend-cli: " + Str(block) +
                           ": not converted: Sev1's .sev files are missing: no sample of it can "
                           "be read; no PLX file was written.\n"),
              std::string::npos)
        << run.Err;
    // One block given without --all-blocks still ends with a summary line, here 0 done and 1
    // failed, giving the same reason as the earlier message.
    EXPECT_EQ(testkit::LastLine(run.Err),
              "vorlend-cli: 0 done, 0 skipped, 1 failed; failed " + Str(block) +
                  " (Sev1's .sev files are missing: no sample of it can be read; no PLX file was "
                  "written).");
    EXPECT_FALSE(wxFileExists(block + ".plx"));
}

// Each case builds its own tank so that folders and older files from one case cannot change
// another. "T" in Summary is replaced with that tank's path before comparing.
TEST_F(VorlendCli, EveryRunEndsWithOneSummaryLineAndAStatusThatSaysWhetherAllWasDone) {
    const std::string tank = Str(Tank.Path());
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        std::vector<const char*> Beside; // folders made beside Block-1 first (see below)
        bool OlderPlx;                   // Block-1.plx exists
        int ExitStatus;
        std::string Summary; // "T" stands for the tank folder
    } cases[] = {
        {"one block", {}, {}, false, 0, "1 done, 0 skipped, 0 failed"},
        {"an older PLX file kept",
         {},
         {},
         true,
         1,
         "0 done, 1 skipped, 0 failed; skipped T/Block-1 (T/Block-1.plx already exists, and "
         "--overwrite was not given)"},
        {"a folder with an index and no data file is named, and changes no status",
         {"--all-blocks"},
         {"Half"},
         false,
         0,
         "1 done, 1 skipped, 0 failed; skipped T/Half (not a block: no data file (.tev) in the "
         "folder)"},
        // A block whose PLX file's name is taken by a folder fails before it is converted:
        // --overwrite cannot help.
        {"a block that fails",
         {"--all-blocks", "--overwrite"},
         {"Blocked"},
         true,
         1,
         "1 done, 1 skipped, 1 failed; skipped T/Blocked.plx (not a block: no index file (.tsq) or "
         "data file (.tev) in the folder); failed T/Blocked (T/Blocked.plx is a folder, not a PLX "
         "file)"},
        {"a block that fails, not one skipped for want of --overwrite",
         {"--all-blocks"},
         {"Blocked"},
         false,
         1,
         "1 done, 1 skipped, 1 failed; skipped T/Blocked.plx (not a block: no index file (.tsq) or "
         "data file (.tev) in the folder); failed T/Blocked (T/Blocked.plx is a folder, not a PLX "
         "file)"},
        {"an empty folder",
         {"--all-blocks"},
         {"Notes"},
         false,
         0,
         "1 done, 1 skipped, 0 failed; skipped T/Notes (not a block: no index file (.tsq) or data "
         "file (.tev) in the folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        testkit::TempFolder fresh;
        const wxString block = StoresBlock().WriteBlock(fresh.Path(), "Block-1");
        // Taking each name by value as a std::string makes the == tests below compare text.
        // Comparing the raw const char* with a literal would compare pointers.
        for (const std::string name : c.Beside) {
            // Blocked.plx is an empty folder. It is skipped as not a block, and it also makes
            // Blocked fail, since its PLX file's name is taken.
            if (name == "Blocked") { // a block whose PLX file's name is taken by a folder
                StoresBlock().WriteBlock(fresh.Path(), "Blocked");
                ASSERT_TRUE(wxFileName::Mkdir(fresh / "Blocked.plx"));
            } else if (name == "Half") {
                // Half keeps its index but loses its data file, so it is reported as "no data file
                // (.tev)". Skipping it does not change the status: that case expects 0.
                const wxString half = StoresBlock().WriteBlock(fresh.Path(), "Half");
                ASSERT_TRUE(wxRemoveFile(FindFirstBlockFile(half, "*.tev")));
            } else {
                ASSERT_TRUE(wxFileName::Mkdir(fresh / name));
            }
        }
        if (c.OlderPlx) {
            testkit::WriteFileBytes(block + ".plx", {'o', 'l', 'd'});
        }
        std::vector<std::string> arguments = c.Arguments;
        arguments.push_back(Str(block));
        const ProgramRun run = Cli(arguments);
        EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Err;
        // Example: with the tank at /tmp/abcT, "skipped T/Half" becomes "skipped /tmp/abcT/Half".
        // The next search starts at the separator after abcT, so the "T/" inside the inserted path
        // is never replaced again.
        std::string summary = "vorlend-cli: " + c.Summary + "."; // one sentence
        // The tank folder's own name may end in "T": look on after each replacement.
        const std::string tankFolder = Str(fresh.Path());
        for (size_t at = 0; (at = summary.find("T/", at)) != std::string::npos;) {
            summary.replace(at, 2, tankFolder + Str(wxString(wxFileName::GetPathSeparator())));
            at += tankFolder.size();
        }
        EXPECT_EQ(testkit::LastLine(run.Err), summary) << run.Err;
    }
}

// The program runs with the tank as its working folder and HOME set to Other. A "~" that was
// expanded would point at Other, which has no block, so every case would fail.
TEST_F(VorlendCli, TheBlockFolderIsTakenAsTheSystemTakesItsNameNeverExpanded) {
    ASSERT_TRUE(wxFileName::Mkdir(Tank / "Other"));
    // A block named "~" is that folder, not the home folder.
    const wxString tilde = StoresBlock().WriteBlock(Tank.Path(), "~");
    const struct {
        std::string Typed;
        wxString Plx;
    } cases[] = {
        {Str(Block) + "/.", PlxPath},
        {Str(Block) + "//", PlxPath},
        {Str(Tank / "Other/../Block-1/"), PlxPath},
        {"./Block-1/.", PlxPath}, // from the tank folder
        {"~", tilde + ".plx"},
        {"~/", tilde + ".plx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // --overwrite lets four cases convert Block-1 again after the first one has written
        // Block-1.plx.
        const ProgramRun run = RunProgram(VORLEND_CLI_PATH, {"--overwrite", c.Typed},
                                          {Str(Tank.Path()), {{"HOME", Str(Tank / "Other")}}});
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Out, Str(c.Plx) + "\n");
    }
    // Each spelling wrote to the block's own name. No file named after a spelling such as "." or
    // "//" appeared, and Other got no PLX file.
    EXPECT_EQ(Names(Tank.Path()),
              (std::vector<std::string>{"Block-1", "Block-1.plx", "Other", "~", "~.plx"}));
}

// The folder names are raw bytes that are not valid UTF-8. The program must print them as they are
// on disk, whatever the locale.
TEST(VorlendCliNames, APathThatIsNotUtf8IsPrintedAsItsBytesOnDisk) {
    SKIP_ON_WINDOWS("file names are UTF-16 text there, not bytes");
#ifndef _WIN32
    testkit::TempFolder root;
    const std::string tank = Str(root.Path());
    // "Bl\xe9ck" in ISO-8859-1, as a tank copied from an old Windows share names its blocks.
    const std::string converted = tank + "/Bl\xe9"
                                         "ck-1";
    const std::string failing = tank + "/Bl\xe9"
                                       "ck-2";
    // The files are written with POSIX calls on the byte paths, so nothing converts the names on
    // the way.
    const TankBuilder block = StoresBlock();
    for (const std::string& folder : {converted, failing}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        std::FILE* index = std::fopen((folder + "/T_B.tsq").c_str(), "wb");
        std::FILE* data = std::fopen((folder + "/T_B.tev").c_str(), "wb");
        ASSERT_TRUE(index && data);
        const std::vector<unsigned char> indexBytes = block.IndexBytes();
        std::fwrite(indexBytes.data(), 1, indexBytes.size(), index);
        std::fwrite(block.DataBytes().data(), 1, block.DataBytes().size(), data);
        std::fclose(index);
        std::fclose(data);
    }
    // The failing block's data file is a link to nothing.
    ASSERT_EQ(std::remove((failing + "/T_B.tev").c_str()), 0);
    // The failing block still has an entry named T_B.tev, so it counts as a block. Opening the
    // file fails because the link points at a file that does not exist; the system gives this as
    // "No such file or directory".
    ASSERT_EQ(symlink((tank + "/gone.tev").c_str(), (failing + "/T_B.tev").c_str()), 0);
    // Both locales must give the same bytes: "C" has no UTF-8, so a conversion of the names
    // through the locale would show up in one of the two runs.
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        const ProgramRun run =
            RunProgram(VORLEND_CLI_PATH, {"--all-blocks", "--overwrite", converted},
                       {"", {{"LC_ALL", locale}}});
        // Status 1 because one of the two blocks failed, while the other was still converted and
        // printed.
        EXPECT_EQ(run.ExitStatus, 1) << run.Err;
        EXPECT_EQ(run.Out, converted + ".plx\n");
        EXPECT_EQ(testkit::LastLine(run.Err), "vorlend-cli: 1 done, 0 skipped, 1 failed; failed " +
                                                  failing + " (cannot open the data file " +
                                                  failing +
                                                  "/T_B.tev (No such file or directory)).");
        EXPECT_NE(run.Err.find("Block 1 of 2: Bl\xe9"
                               "ck-"),
                  std::string::npos)
            << run.Err;
        // Said once, in vorlend-cli's words: the toolkit's own message stays out.
        EXPECT_EQ(run.Err.find("can't open file"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find("\xf4\x80\x83\xa9"), std::string::npos) << run.Err;
    }
    // The folders with these names and the PLX file are removed here. Any error is put into
    // ignored, so cleanup cannot throw or fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(converted, ignored);
    std::filesystem::remove_all(failing, ignored);
    std::filesystem::remove(converted + ".plx", ignored);
#endif
}

// Each record that fails a check counts once, though both passes over the index look at it.
TEST_F(VorlendCli, FailedChecksAreWarningsShownOnceAndCounted) {
    // Each case names a block, the first warning shown with its details, and the count line that
    // covers every failure of that kind.
    struct Case {
        const char* Block;
        std::string Shown;   // the first failure
        std::string Counted; // all of them
    };
    TankBuilder odd;
    for (int i = 0; i < 3; ++i) {
        // AddSnip returns a record that can still be changed. A DataFormat of 1 marks each of the
        // three waveforms as something other than 32-bit floats, which makes 3 failures and the
        // count of 3 below.
        odd.AddSnip("eNeu", 1, 0, 1.0 + i, {0.001f}).DataFormat = 1;
    }
    odd.WriteBlock(Tank.Path(), "Odd");
    TankBuilder unknown; // half of its stream records are of a format no one knows
    for (int i = 0; i < 20; ++i) {
        // The even i get format 7, which is no known format, and the odd i get 2. That is 10 of 20
        // records, the count the warning must give.
        unknown.AddStream("LFP1", 1, 1.0 + i * 0.01, 2, {1, 2, 3, 4}).DataFormat =
            i % 2 == 0 ? 7 : 2;
    }
    unknown.WriteBlock(Tank.Path(), "Unknown");
    // The index path is found on disk, so the expected message carries the real .tsq name whatever
    // the tank is called.
    const auto index = [&](const char* block) {
        return Str(FindFirstBlockFile(Tank / block, "*.tsq"));
    };
    const Case cases[] = {
        {"Odd",
         "Odd: this spike's waveform is not stored as 32-bit floats, as Odd's .tsq says: it is "
         "read as floats all the same, so its values are likely wrong (" +
             index("Odd") + "); check \"0==db.format\" in ConvertBlock.\n",
         "3 spike waveforms of Odd are not stored as 32-bit floats: they were read as floats, and "
         "their values are likely wrong.\n"},
        {"Unknown",
         "Unknown: these continuous samples are in a sample format Vorlend does not know: "
         "Unknown's .tsq names one other than 0 to 3; they are left out (" +
             index("Unknown") + "); check \"Uknown data format\" in GetNPer.\n",
         "10 records of Unknown have a sample format Vorlend does not know: their samples were "
         "left out.\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Cli({Str(Tank / c.Block)});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err; // the block is converted all the same
        EXPECT_NE(run.Err.find("vorlend-cli: warning: " + c.Shown), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("vorlend-cli: warning: " + c.Counted), std::string::npos) << run.Err;
        // No warning may name a source file, however the check that raised it was written.
        EXPECT_EQ(run.Err.find(".cpp"), std::string::npos) << run.Err; // no source place
    }
}

TEST(VorlendCliInfo, HelpAndVersion) {
    for (const char* help : {"--help", "-h"}) {
        const ProgramRun run = Cli({help});
        EXPECT_EQ(run.ExitStatus, 0) << help;
        // rfind with position 0 looks only at the start, so this checks that stdout begins with
        // the usage line.
        EXPECT_EQ(run.Out.rfind("Usage: vorlend-cli [options] BLOCK_FOLDER", 0), 0u) << help;
    }
    ProgramRun run = Cli({"--version"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Out, "vorlend-cli " PROJECT_VERSION_TEXT "\n");
}

TEST(VorlendCliDemo, ADemoBlockConvertsWithEveryRecordAccountedFor) {
    testkit::TempFolder folder;
    const wxString tank = folder / "Demo";
    // The demo tool builds a tank with a size of about 3M.
    ProgramRun run = RunProgram(MAKE_DEMO_TANK_PATH, {"--out", Str(tank), "--size", "3M"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const wxString block = tank + "/Block-1";
    run = Cli({Str(block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err.find("warning"), std::string::npos) << run.Err;

    // Every Snip, strobe and LFP1 record of the index has its block, in index order.
    const std::vector<unsigned char> index = testkit::ReadFileBytes(block + "/Demo_Block-1.tsq");
    // The index is read record by record, keeping the PLX block type that each eNeu snip, Strb
    // strobe and LFP1 stream record should give, in index order. A partial record at the end is
    // never read, since the loop stops when a whole one no longer fits.
    std::vector<int> expectedTypes;
    for (size_t at = 0; at + sizeof(TankIndexRecord) <= index.size();
         at += sizeof(TankIndexRecord)) {
        TankIndexRecord record;
        // memcpy copies into an aligned record; the byte vector gives no alignment for the struct.
        std::memcpy(&record, index.data() + at, sizeof record);
        const auto code = static_cast<uint32_t>(record.Code);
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
    // Equal sequences mean that each counted record gave exactly one block, in the same order, and
    // that no other block was written.
    EXPECT_EQ(types, expectedTypes);
    // More than 100 spike blocks shows the comparison ran over a real recording and not a nearly
    // empty one.
    EXPECT_GT(std::count(types.begin(), types.end(), PlxSpikeBlock), 100);
}

// An index that does not open is said once, in vorlend-cli's words with the system's reason,
// whether the block is listed or converted: no line of the toolkit's own goes beside it.
TEST(VorlendCliBrokenTank, AnIndexThatDoesNotOpenIsSaidOnce) {
    SKIP_ON_WINDOWS("an index that may not be read is made with POSIX access rights");
#ifndef _WIN32
    brokentank::BrokenTank tank;
    const wxString block = brokentank::Content().WriteBlock(tank.Tank, "Block-11");
    const wxString index = FindFirstBlockFile(block, "*.tsq");
    // Mode 0 leaves the owner without read access too. Only a user without privileges is stopped
    // by it, so the program runs as such a user.
    ASSERT_EQ(chmod(index.fn_str(), 0), 0);
    testkit::RunOptions asNobody;
    asNobody.AsUnprivilegedUser = true;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--list", Str(block)}, std::vector<std::string>{Str(block)}}) {
        const ProgramRun run = RunProgram(VORLEND_CLI_PATH, arguments, asNobody);
        // When the program cannot be run as another user here, the test is skipped instead of
        // failing.
        if (run.ExitStatus == testkit::kCannotDropPrivileges ||
            run.ExitStatus == testkit::kCannotStartProgram) {
            GTEST_SKIP() << "vorlend-cli cannot run as nobody here";
        }
        // Both listing and converting must end with status 2 and exactly one line on stderr, with
        // the system's reason in parentheses and nothing on stdout.
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_EQ(run.Err, "vorlend-cli: " + Str(block) + ": the index file " +
                               Str(DisplayNameOf(index)) +
                               " cannot be read (Permission denied).\n");
        EXPECT_EQ(run.Out, "");
    }
#endif
}

// Every kind of broken block in one tank, converted as the user "nobody" (whom the folder that
// may not be read stops, as root it does not): each folder is named with the reason Vorlend's
// report gives it (see the batch's tests and Vorlend's), the blocks in the order of their names.
TEST(VorlendCliBrokenTank, EveryFolderIsNamedWithItsReasonInNameOrder) {
    SKIP_ON_WINDOWS("a folder that may not be read is made with POSIX access rights");
    brokentank::BrokenTank tank;
    testkit::RunOptions asNobody;
    asNobody.AsUnprivilegedUser = true;
    // Block-1 is given with --all-blocks, so the whole tank is walked.
    const ProgramRun run = RunProgram(
        VORLEND_CLI_PATH, {"--all-blocks", Str(brokentank::Join(tank.Tank, "Block-1"))}, asNobody);
    if (run.ExitStatus == testkit::kCannotDropPrivileges ||
        run.ExitStatus == testkit::kCannotStartProgram) {
        GTEST_SKIP() << "vorlend-cli cannot run as nobody here";
    }
    EXPECT_EQ(run.ExitStatus, 1) << run.Err;
    // t ends with a slash, so each folder's path is the tank path joined with the block's name.
    const std::string t = Str(tank.Tank) + "/";
    std::string written;
    std::vector<std::string> lines;
    std::string skipped;
    std::string failed;
    // Going through the expected blocks in order builds four things: what stdout must list, the
    // lines stderr must show in that order, and the skipped and failed parts of the summary.
    for (const brokentank::Expected& block : tank.Blocks()) {
        const std::string folder = t + block.Name;
        switch (block.Fate) {
        case brokentank::Expected::ConvertedWithChecks:
            // For a block converted with checks, only the start of its first warning is fixed. The
            // rest holds a path and a place, so the line is cut at the opening parenthesis.
            lines.push_back("vorlend-cli: warning: " + std::string(block.Name) +
                            ": the data file ends before this spike's waveform: " + block.Name +
                            "'s .tev is shorter than its index says (");
            lines.push_back("vorlend-cli: warning: " + block.Reason + ".\n");
            written += folder + ".plx\n";
            break;
        case brokentank::Expected::ConvertedWithWarning:
            lines.push_back("vorlend-cli: warning: " + std::string(block.Name) + ": " +
                            block.Reason + ".\n");
            written += folder + ".plx\n";
            break;
        case brokentank::Expected::Converted:
            written += folder + ".plx\n";
            break;
        case brokentank::Expected::NotABlock:
            lines.push_back("vorlend-cli: " + folder + ": skipped: not a block: " + block.Reason +
                            ".\n");
            skipped += "; skipped " + folder + " (not a block: " + block.Reason + ")";
            break;
        case brokentank::Expected::Failed:
            lines.push_back("vorlend-cli: " + folder + ": not converted: " + block.Reason + ".\n");
            failed += "; failed " + folder + " (" + block.Reason + ")";
            break;
        }
        // Beside Block-7 lies a folder named Block-7.plx, which holds no index or data file. It is
        // skipped as well.
        if (std::string(block.Name) == "Block-7") { // the folders that hold nothing of a block
            skipped += "; skipped " + folder +
                       ".plx (not a block: no index file (.tsq) or data file (.tev) in the folder)";
        }
    }
    // Notes comes after every block folder in the summary, so its part is added last.
    skipped += "; skipped " + t +
               "Notes (not a block: no index file (.tsq) or data file (.tev) in the folder)";
    EXPECT_EQ(run.Out, written);
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = run.Err.find(line, from);
        EXPECT_NE(at, std::string::npos) << "in this order: " << line << "\n" << run.Err;
        // When a line is not found, the search position stays where it was, so the lines after it
        // are still checked against the rest of stderr.
        from = at == std::string::npos ? from : at;
    }
    // The counts are fixed for the broken tank: 4 converted, 6 skipped and 2 failed, followed by
    // the skipped and failed parts in the order built above.
    EXPECT_EQ(testkit::LastLine(run.Err),
              "vorlend-cli: 4 done, 6 skipped, 2 failed" + skipped + failed + ".")
        << run.Err;
}

// Blocks whose index looks damaged are converted, each with its warning on stderr, in the words
// of Vorlend's report; the sound block beside them gets none.
TEST(VorlendCliDamagedIndex, EachDamagedBlockIsConvertedWithItsWarning) {
    testkit::TempFolder tank;
    const std::vector<brokentank::DamagedIndex> blocks =
        brokentank::WriteDamagedIndexBlocks(tank.Path());
    // Sound is given with --all-blocks, so every block written beside it is converted too.
    const ProgramRun run = Cli({"--all-blocks", Str(tank / "Sound")});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    std::string written;
    for (const brokentank::DamagedIndex& block : blocks) {
        written += Str(tank / block.Name) + ".plx\n";
        const std::string warning =
            "vorlend-cli: warning: " + std::string(block.Name) + ": " + block.Warning + ".\n";
        // Comparing the two bools checks both ways. A block with a warning must show it, and a
        // block whose Warning is empty must not show that line.
        EXPECT_EQ(run.Err.find(warning) != std::string::npos, !block.Warning.empty())
            << block.Name << "\n"
            << run.Err;
    }
    EXPECT_EQ(run.Out, written);
    // The sound block gets no warning line at all.
    EXPECT_EQ(run.Err.find("vorlend-cli: warning: Sound"), std::string::npos) << run.Err;
}

TEST_F(VorlendCli, StreamsInSevFilesAreListedConvertedAndTheirUnreadableFilesWarned) {
    TankBuilder tank = StoresBlock();
    const wxString block = tank.WriteBlock(Tank.Path(), "Block-7");
    // The .sev files are named after the tank, the block, the store and the channel.
    const std::string prefix = Str(block) + "/" + Str(DisplayNameOf(Tank.Path())) + "_Block-7_";
    testkit::SevFileHeader sev;
    sev.Store = "Sev1";
    sev.Channel = 2;
    // Channel 2 gets two samples, and its file should be read.
    testkit::WriteFileBytes(prefix + "Sev1_ch2.sev", testkit::SevFileBytes(sev, {0.001, 0.002}));
    sev.Channel = 3;
    sev.Version = 4;
    // Channel 3's header has version 4 in place of the default, so its file is left out with a
    // warning and not read.
    testkit::WriteFileBytes(prefix + "Sev1_ch3.sev", testkit::SevFileBytes(sev, {0.001}));

    const ProgramRun list = Cli({"--list", Str(block)});
    ASSERT_EQ(list.ExitStatus, 0) << list.Err;
    // Sev1 is listed with 0 records in the index, and with channel 2 only, since channel 3's file
    // is left out.
    EXPECT_NE(list.Out.find("Sev1   lfp    float32       1017.253          0  2  (samples in "
                            ".sev files)\n"),
              std::string::npos)
        << list.Out;
    EXPECT_NE(list.Out.find("LFP1   lfp    int16          1017.25          6  1-3\n"),
              std::string::npos)
        << list.Out;

    // Only Sev1 is chosen, so the file holds nothing but its samples.
    const ProgramRun run = Cli({"--lfp", "Sev1", "--spike", "none", "--event", "none", Str(block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_NE(run.Err.find("vorlend-cli: warning: Block-7: " + Str(DisplayNameOf(Tank.Path())) +
                           "_Block-7_Sev1_ch3.sev is left out: its header is of version 4"),
              std::string::npos)
        << run.Err;
    const testkit::PlxFile plx = testkit::PlxFile::Load(block + ".plx");
    ASSERT_EQ(plx.ContinuousChannels.size(), 1u);
    // Only channel 2 is converted, so the file has one continuous channel.
    EXPECT_EQ(plx.ContinuousChannels[0].Channel, 1); // channel 2, counted from 0
    ASSERT_EQ(plx.Blocks.size(), 1u);
    // 0.002 gives twice the count of 0.001: 16384 is 2 × 8192.
    EXPECT_EQ(plx.Blocks[0].Samples, (std::vector<int16_t>{8192, 16384}));
}

// A block as recorded today: a neural stream of 2048 float32 samples a record, a 1.0 V constant
// "wave" on a second channel, and spikes for more than 35.8 minutes.
TEST_F(VorlendCli, LongRecordsAreCutClippedSamplesToldAndTheTickRateChosen) {
    // The block starts with the mark at 1000 s. The PLX times are counted from there, so a spike
    // at 3400 s is 2400 s in.
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(1000.0, 1);
    // Channel 1's 0.001 V samples fit the PLX range. Channel 2's constant 1.0 V does not, so only
    // channel 2 is warned about as clipped.
    tank.AddStream("RAW1", 1, 1001.0, 0, std::vector<double>(2048, 0.001), 24414.0625f);
    tank.AddStream("RAW1", 2, 1001.0, 0, std::vector<double>(2048, 1.0), 24414.0625f);
    tank.AddSnip("eNeu", 1, 0, 1002.0, std::vector<float>(30, 0.001f));
    // At the default rate of 1,000,000 ticks a second, 2^31 ticks (2147483648) pass after about
    // 2147.5 s, or 35.8 minutes. This spike at 2400 s lies beyond that, so it raises the warning.
    tank.AddSnip("eNeu", 1, 0, 1000.0 + 2400.0, std::vector<float>(30, 0.001f));
    tank.AddMark(1000.0 + 2500.0, 2);
    const wxString block = tank.WriteBlock(Tank.Path(), "Block-2");
    const std::string warning = "vorlend-cli: warning: Block-2: ";

    ProgramRun run = Cli({Str(block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_NE(run.Err.find(warning + "RAW1 channel 2: all 2048 samples were clipped to the range "
                                     "of a PLX sample (the largest is 1 V); a max preamp of 1001 "
                                     "mV at 16 bits would hold them, or 8 A/D bits at 4 mV.\n"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find(warning + "the PLX file's times pass 2^31 ticks after 35.8 minutes"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("1 024"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("RAW1 channel 1"), std::string::npos) << run.Err;
    PlxFile plx = PlxFile::Load(block + ".plx");
    EXPECT_EQ(plx.Header.TimestampRate, 1000000);
    // Each 2048-sample record is cut into 2048 ÷ 256 = 8 blocks, and two channels make 16. With
    // the two spikes that makes the 18 blocks asserted below.
    EXPECT_EQ(ShapeOf(plx).Continuous, 16); // 8 blocks of 256 samples for each channel
    EXPECT_EQ(plx.Header.EventCounts[300], 2048);
    ASSERT_EQ(plx.Blocks.size(), 18u);
    // The second block starts 256 samples after 1001 s: 256 ÷ 24414.0625 = 0.0104858 s, or
    // 10485.76 ticks. Added to 1,000,000 ticks, that rounds to 1010486.
    EXPECT_EQ(plx.Blocks[1].Header.TimeStampLow, 1010486u); // 256 samples later
    EXPECT_EQ(plx.Blocks.back().Header.TimeStampLow, 2400000000u);

    // At 40000 ticks a second, 2400 s is 96,000,000 ticks, well below 2^31, so no 2^31 warning is
    // given.
    run = Cli({"--overwrite", "--timestamp-rate", "40000", Str(block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err.find("2^31"), std::string::npos) << run.Err;
    plx = PlxFile::Load(block + ".plx");
    EXPECT_EQ(plx.Header.TimestampRate, 40000);
    EXPECT_EQ(plx.Header.DurationTicks, 2500 * 40000 + 0.5);
    // 1 s is 40000 ticks, and 0.0104858 s is 419.43 ticks more, which rounds to 40419.
    EXPECT_EQ(plx.Blocks[1].Header.TimeStampLow, 40419u); // 1 s + 419.4304 ticks of 25 µs
    // The last spike, 2400 s in, is 2400 × 40000 = 96,000,000 ticks.
    EXPECT_EQ(plx.Blocks.back().Header.TimeStampLow, 96000000u);
}
