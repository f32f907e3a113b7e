// Vorlend's batch without a display: which folders are blocks, in which order, why each other
// one is left alone, what the front-end is asked, and the report value both front-ends show.
#include <string>
#include <vector>

#include <cerrno>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "CheckCapture.h"
#include "FileSystemTesting.h"
#include "RecordedProgress.h"
#include "TankBuilder.h"
#include "engine/batch/ConversionBatch.h"
#include "engine/batch/ProblemWords.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/DiskFile.h"
#include "tests/engine/batch/BrokenTank.h"

using brokentank::Expected;
using brokentank::Join;

namespace {

std::string Str(const wxString& text) {
    return std::string(text.utf8_str());
}

// Records what the batch asks, and converts for real; keeps the PLX files it is told to keep and
// says "Stop" at the failed check of the block it is told to.
class RecordingFrontEnd : public ConversionFrontEnd {
public:
    std::vector<std::string> Events;
    std::vector<std::string> LoggedMessages;
    std::vector<wxString> Kept; // PLX files not to overwrite
    wxString StopAt;            // the block whose conversion the user stops
    testkit::RecordedProgress Progress;

    bool MayOverwrite(const wxString& plxPath, wxString& whyNot) override {
        Events.push_back("asked about " + Str(DisplayNameOf(plxPath)));
        if (std::find(Kept.begin(), Kept.end(), plxPath) != Kept.end()) {
            whyNot = "kept " + plxPath;
            return false;
        }
        return true;
    }

    void BlockStarting(int ordinal, int count, const wxString& name) override {
        Events.push_back("started " + std::to_string(ordinal) + " of " + std::to_string(count) +
                         ": " + Str(name));
    }

    BlockConversion Convert(const ConversionSettings& settings) override {
        BlockConversion conversion = ConvertCountingChecks(settings, Progress);
        if (DisplayNameOf(TankFolderOf(settings.TsqPath)) == StopAt) {
            conversion.Stopped = true;
        }
        return conversion;
    }

    void BlockSettled(const BlockReport& block) override {
        Events.push_back("settled " + Str(block.Name));
    }

    void Logged(const wxString& message) override { LoggedMessages.push_back(Str(message)); }
};

// The options dialog's choice for the tank's blocks: every store they hold, every channel.
ConversionSettings ChoiceFor(const wxString& block, bool allBlocks) {
    ConversionSettings settings;
    settings.BlockPath = block;
    settings.ConvertAllBlocks = allBlocks;
    settings.SpikeStore = {Snip, testkit::StoreCode("eNeu"), 0, 24414.0625f};
    settings.LfpStore = {Stream, testkit::StoreCode("LFP1"), 0, 1017.25f};
    settings.ChannelSelection[1] = true;
    return settings;
}

BlockFate FateOf(Expected::Kind kind) {
    switch (kind) {
    case Expected::Converted:
    case Expected::ConvertedWithChecks:
    case Expected::ConvertedWithWarning:
        return BlockFate::Converted;
    case Expected::NotABlock:
        return BlockFate::NotABlock;
    case Expected::Failed:
        return BlockFate::Failed;
    }
    return BlockFate::NotStarted;
}

[[maybe_unused]] const BlockReport* Find(const ConversionBatchReport& batch,
                                         const std::string& name) {
    for (const BlockReport& block : batch.Blocks) {
        if (Str(block.Name) == name) {
            return &block;
        }
    }
    return nullptr;
}

[[maybe_unused]] void ExpectAsForeseen(const BlockReport& block, const Expected& expected) {
    SCOPED_TRACE(expected.Name);
    EXPECT_EQ(block.Fate, FateOf(expected.Fate));
    const bool converted = block.Fate == BlockFate::Converted;
    EXPECT_EQ(Str(block.Reason), converted ? "" : expected.Reason);
    EXPECT_TRUE(block.CountsAsBlock) << expected.Name;
    EXPECT_EQ(wxFileExists(block.PlxPath), converted);
    std::vector<std::string> checks;
    for (const FailedCheckTally::Check& check : block.Checks) {
        EXPECT_EQ(check.Condition, brokentank::kShortDataCheck);
        checks.push_back(Str(CountedFailedCheckSentence(check.Id, check.Count, block.Name)));
    }
    // Each spike past the end counts once; the stream past it is told apart from them.
    std::vector<std::string> checksTold;
    if (expected.Fate == Expected::ConvertedWithChecks) {
        checksTold = {expected.Reason, "1 stretch of continuous samples of Block-8 could not be "
                                       "read in full: its .tev ends early"};
    }
    EXPECT_EQ(checks, checksTold);
    std::vector<std::string> warnings;
    for (const wxString& warning : block.Warnings) {
        warnings.push_back(Str(warning));
    }
    std::vector<std::string> warningsTold;
    if (expected.Fate == Expected::ConvertedWithWarning) {
        warningsTold = {expected.Reason};
    }
    EXPECT_EQ(warnings, warningsTold);
}

} // namespace

TEST(ConversionBatch, EveryFolderOfTheTankIsNamedInNameOrderWithWhatBecameOfIt) {
    SKIP_ON_WINDOWS("a folder that may not be read is made with POSIX access rights");
#ifndef _WIN32
    brokentank::BrokenTank tank;
    RecordingFrontEnd frontEnd;
    testkit::CheckCapture checks;
    ConversionBatchReport batch;
    {
        brokentank::ActingAsNobody nobody;
        batch = RunConversionBatch(ChoiceFor(Join(tank.Tank, "Block-1"), true), frontEnd);
    }
    std::vector<std::string> names;
    for (const BlockReport& block : batch.Blocks) {
        names.push_back(Str(block.Name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Block-1", "Block-2", "Block-3", "Block-4",
                                               "Block-5", "Block-6", "Block-7", "Block-7.plx",
                                               "Block-8", "Block-9", "Block-10", "Notes"}));
    for (const Expected& expected : tank.Blocks()) {
        const BlockReport* block = Find(batch, expected.Name);
        ASSERT_NE(block, nullptr) << expected.Name;
        ExpectAsForeseen(*block, expected);
    }
    // Folders that hold nothing of a block are no blocks either, but no lost files.
    for (const char* name : {"Block-7.plx", "Notes"}) {
        const BlockReport* folder = Find(batch, name);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->Fate, BlockFate::NotABlock);
        EXPECT_EQ(Str(folder->Reason), "no index file (.tsq) or data file (.tev) in the folder");
        EXPECT_FALSE(folder->CountsAsBlock);
    }
    EXPECT_TRUE(batch.NothingToConvert.empty());
    // The ten folders named Block count, blocks or not, as the report counts them; each block
    // is started under its place among them, and the last one's is the count.
    EXPECT_EQ(batch.BlockCount(), 10);
    const std::vector<std::string> started = {
        "started 1 of 10: Block-1", "started 8 of 10: Block-8", "started 9 of 10: Block-9",
        "started 10 of 10: Block-10"};
    std::vector<std::string> seen;
    for (const std::string& event : frontEnd.Events) {
        if (event.rfind("started", 0) == 0) {
            seen.push_back(event);
        }
        EXPECT_EQ(event.rfind("asked", 0), std::string::npos) << event;
    }
    EXPECT_EQ(seen, started);
    EXPECT_EQ(frontEnd.Events.back(), "settled Notes");
#endif
}

// The chosen folder alone, when not all blocks are asked for: the same reason as in the tank's
// batch, and the chosen folder is named even when it holds nothing of a block.
TEST(ConversionBatch, TheChosenFolderAloneGetsTheSameReasonAsInTheTanksBatch) {
    SKIP_ON_WINDOWS("a folder that may not be read is made with POSIX access rights");
#ifndef _WIN32
    brokentank::BrokenTank tank;
    testkit::CheckCapture checks;
    std::vector<Expected> cases = tank.Blocks();
    cases.push_back(
        {"Notes", Expected::NotABlock, "no index file (.tsq) or data file (.tev) in the folder"});
    cases.push_back({"Missing", Expected::Failed, "there is no such folder"});
    for (const Expected& expected : cases) {
        RecordingFrontEnd frontEnd;
        ConversionBatchReport batch;
        {
            brokentank::ActingAsNobody nobody;
            batch = RunConversionBatch(ChoiceFor(Join(tank.Tank, expected.Name), false), frontEnd);
        }
        ASSERT_EQ(batch.Blocks.size(), 1u) << expected.Name;
        const BlockReport& block = batch.Blocks[0];
        SCOPED_TRACE(expected.Name);
        EXPECT_EQ(block.Fate, FateOf(expected.Fate));
        EXPECT_EQ(Str(block.Reason), block.Fate == BlockFate::Converted ? "" : expected.Reason);
        EXPECT_EQ(wxFileExists(block.PlxPath), block.Fate == BlockFate::Converted);
        if (block.Fate == BlockFate::Converted) {
            wxRemoveFile(block.PlxPath);
        }
    }
#endif
}

// The kept block keeps its place among the blocks: the last block is the count-th all the same.
TEST(ConversionBatch, AKeptPlxFileIsSkippedByChoiceAndKeepsItsNumber) {
    testkit::TempFolder tank;
    const testkit::TankBuilder content = brokentank::Content();
    for (const char* name : {"B-1", "B-2", "B-3"}) {
        content.WriteBlock(tank.Path(), name);
    }
    const std::vector<unsigned char> older = {'o', 'l', 'd'};
    testkit::WriteFileBytes(tank / "B-1.plx", older);
    testkit::WriteFileBytes(tank / "B-2.plx", older);
    RecordingFrontEnd frontEnd;
    frontEnd.Kept = {tank / "B-1.plx"};

    const ConversionBatchReport batch = RunConversionBatch(ChoiceFor(tank / "B-1", true), frontEnd);

    EXPECT_EQ(frontEnd.Events,
              (std::vector<std::string>{"asked about B-1.plx", "settled B-1", "asked about B-2.plx",
                                        "started 2 of 3: B-2", "settled B-2", "started 3 of 3: B-3",
                                        "settled B-3"}));
    ASSERT_EQ(batch.Blocks.size(), 3u);
    EXPECT_EQ(batch.Blocks[0].Fate, BlockFate::SkippedByChoice);
    EXPECT_EQ(batch.Blocks[0].Reason, "kept " + (tank / "B-1.plx"));
    EXPECT_EQ(testkit::ReadFileBytes(tank / "B-1.plx"), older);
    EXPECT_EQ(batch.Blocks[1].Fate, BlockFate::Converted);
    EXPECT_NE(testkit::ReadFileBytes(tank / "B-2.plx"), older);
    EXPECT_EQ(batch.Count(BlockFate::Converted), 2u);
}

TEST(ConversionBatch, StopEndsTheBatchAndTheBlocksAfterItAreNotStarted) {
    testkit::TempFolder tank;
    const testkit::TankBuilder content = brokentank::Content();
    for (const char* name : {"B-1", "B-2", "B-3"}) {
        content.WriteBlock(tank.Path(), name);
    }
    wxFileName::Mkdir(tank / "B-2a"); // no block: it stays what it is after the stop
    RecordingFrontEnd frontEnd;
    frontEnd.StopAt = "B-1";

    const ConversionBatchReport batch = RunConversionBatch(ChoiceFor(tank / "B-1", true), frontEnd);

    ASSERT_EQ(batch.Blocks.size(), 4u);
    EXPECT_EQ(batch.Blocks[0].Fate, BlockFate::Converted); // it ran to its end all the same
    for (const size_t stopped : {1u, 3u}) {
        EXPECT_EQ(batch.Blocks[stopped].Fate, BlockFate::NotStarted);
        EXPECT_EQ(batch.Blocks[stopped].Reason, "not started, as the batch was stopped");
        EXPECT_FALSE(wxFileExists(batch.Blocks[stopped].PlxPath));
    }
    EXPECT_EQ(batch.Blocks[2].Fate, BlockFate::NotABlock);
}

// A log target that keeps what reaches it.
class KeptLog : public wxLog {
public:
    std::vector<std::string> Messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override {
        Messages.push_back(Str(message));
    }
};

// A file that cannot be opened is said once, in the block's reason, with the system's reason:
// nothing of it goes to the toolkit's log, the block's small print or the front-end.
TEST(ConversionBatch, AFileThatDoesNotOpenIsSaidOnceInTheBlocksReasonAndNeverLogged) {
    testkit::TempFolder tank;
    brokentank::Content().WriteBlock(tank.Path(), "A-1");
    wxFileName::Mkdir(tank / "B-1");
    if (!testkit::MakeSymbolicLink("/nonexistent/x.tsq", tank / "B-1" + "/x.tsq") ||
        !DiskEntryExists(tank / "B-1" + "/x.tsq")) {
        GTEST_SKIP() << "no dangling link here: none can be made, or it reads as missing (Wine)";
    }
    testkit::WriteFileBytes(tank / "B-1" + "/x.tev", {0, 0, 0, 0});
    KeptLog kept;
    wxLog* const previous = wxLog::SetActiveTarget(&kept);
    RecordingFrontEnd frontEnd;

    const ConversionBatchReport batch = RunConversionBatch(ChoiceFor(tank / "A-1", true), frontEnd);
    EXPECT_EQ(wxLog::GetActiveTarget(), &kept); // active again after the batch
    wxLog::SetActiveTarget(previous);

    ASSERT_EQ(batch.Blocks.size(), 2u);
    EXPECT_EQ(batch.Blocks[0].Fate, BlockFate::Converted);
    const BlockReport& broken = batch.Blocks[1];
    EXPECT_EQ(broken.Fate, BlockFate::Failed);
    EXPECT_EQ(Str(broken.Reason), "cannot open the index file " + Str(tank / "B-1") +
                                      "/x.tsq (No such file or directory)");
    EXPECT_EQ(broken.Problem.FailedStep(), Step::Open);
    EXPECT_EQ(broken.Problem.SystemError(), ENOENT);
    EXPECT_EQ(broken.Problem.Path(), tank / "B-1" + "/x.tsq");
    EXPECT_TRUE(broken.Messages.empty());
    EXPECT_TRUE(frontEnd.LoggedMessages.empty());
    EXPECT_TRUE(kept.Messages.empty()) << testing::PrintToString(kept.Messages);
}

TEST(ConversionBatch, ATankWithoutABlockHasNothingToConvertAndSaysWhere) {
    testkit::TempFolder tank;
    wxFileName::Mkdir(tank / "Notes");
    const wxString half = brokentank::Content().WriteBlock(tank.Path(), "Half");
    wxRemoveFile(FindFirstBlockFile(half, "*.tev"));
    RecordingFrontEnd frontEnd;

    const ConversionBatchReport batch =
        RunConversionBatch(ChoiceFor(tank / "Notes", true), frontEnd);

    EXPECT_EQ(batch.NothingToConvert,
              "no block folder (a folder holding a .tsq and a .tev file) was found in " +
                  tank.Path());
    ASSERT_EQ(batch.Blocks.size(), 2u);
    EXPECT_TRUE(batch.Blocks[0].CountsAsBlock); // Half
    EXPECT_FALSE(batch.Blocks[1].CountsAsBlock);
}

// A block whose index looks damaged is converted as a sound one is, and the user hears what was
// found; the part of a record at the index's end changes nothing of the PLX file.
TEST(ConversionBatch, BlocksWhoseIndexLooksDamagedAreConvertedWithAWarning) {
    testkit::TempFolder tank;
    const std::vector<brokentank::DamagedIndex> blocks =
        brokentank::WriteDamagedIndexBlocks(tank.Path());
    RecordingFrontEnd frontEnd;

    const ConversionBatchReport batch =
        RunConversionBatch(ChoiceFor(tank / "Sound", true), frontEnd);

    ASSERT_EQ(batch.Blocks.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const BlockReport& block = batch.Blocks[i];
        SCOPED_TRACE(blocks[i].Name);
        EXPECT_EQ(Str(block.Name), blocks[i].Name);
        EXPECT_EQ(block.Fate, BlockFate::Converted);
        std::vector<std::string> warnings;
        for (const wxString& warning : block.Warnings) {
            warnings.push_back(Str(warning));
        }
        std::vector<std::string> told;
        if (!blocks[i].Warning.empty()) {
            told.push_back(blocks[i].Warning);
        }
        EXPECT_EQ(warnings, told);
    }
    EXPECT_EQ(testkit::ReadFileBytes(tank / "Cut.plx"), testkit::ReadFileBytes(tank / "Sound.plx"));
}

TEST(ConversionBatch, ABlocksUnreadableSevFilesAreWarningsOfTheConvertedBlock) {
    testkit::TempFolder tank;
    testkit::TankBuilder builder;
    builder.AddMark(100.0, 1);
    builder.AddSnip("eNeu", 1, 0, 100.5, std::vector<float>(16, 0.001f));
    // Channel 1's file cannot be read; channel 2's can, so the stream is there in part.
    builder.AddRecord(testkit::ChannelFileRecord("LFP1", 1, 101.0, 0, 4, 4, 40, 1017.25f));
    builder.AddRecord(testkit::ChannelFileRecord("LFP1", 2, 101.0, 0, 4, 4, 40, 1017.25f));
    builder.AddMark(200.0, 2);
    const wxString block = builder.WriteBlock(tank.Path(), "Block-1");
    const std::string tankName = Str(DisplayNameOf(tank.Path()));
    testkit::SevFileHeader later;
    later.Version = 4;
    const std::string name = testkit::SevFileName(tankName, "Block-1", "LFP1", 1);
    testkit::WriteFileBytes(block + "/" + name, testkit::SevFileBytes(later, {1, 2, 3, 4}));
    testkit::SevFileHeader readable;
    readable.Channel = 2;
    testkit::WriteFileBytes(block + "/" + testkit::SevFileName(tankName, "Block-1", "LFP1", 2),
                            testkit::SevFileBytes(readable, {1e-6, 2e-6, 3e-6, 4e-6}));
    RecordingFrontEnd frontEnd;
    ConversionSettings choice = ChoiceFor(block, false);
    choice.ChannelSelection[2] = true;

    const ConversionBatchReport batch = RunConversionBatch(choice, frontEnd);

    ASSERT_EQ(batch.Blocks.size(), 1u);
    EXPECT_EQ(batch.Blocks[0].Fate, BlockFate::Converted);
    std::vector<std::string> warnings;
    for (const wxString& warning : batch.Blocks[0].Warnings) {
        warnings.push_back(Str(warning));
    }
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  name + " is left out: its header is of version 4, which this version of "
                         "Vorlend cannot read (it knows versions 0 to 3)",
                  "LFP1 channel 1 lies in .sev files, and the block has none that can be read "
                  "for it: its 1 record is left out, never read from the .tev"}));
}
