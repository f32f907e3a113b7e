/*
 * Covers writing a block's sort file from its PLX file, restoring the backup it keeps, and the
 * cases that are refused. Most tests build a SortedTank from the single-store block with one unit
 * per Snip record and write through the local Write helper. They then compare the file's bytes
 * with SortBytes, and take Snapshots of folders before and after to show what changed. The restore
 * tests depend on call order: a first write makes the sort file, a second makes the ".backup", and
 * each RestoreSortFile swaps the two. Refusals are checked by Stage, by the words of the reason,
 * and by an unchanged snapshot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/transfer/SortFileTransfer.h"
#include "formats/tdt/SortResultFile.h"
#include "platform/BlockLock.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::Exists;
using copiertest::RecordingSink;
using copiertest::Snapshot;
using copiertest::SortedTank;
using copiertest::SortFileOf;
using testkit::PlxFile;
using testkit::ReadFileBytes;
using testkit::TankBuilder;

namespace {

// Defaults to the sort name "PLX" and default options. wxLogNull mutes wx logging while it lives,
// so a failure shows only through the returned TransferResult.
TransferResult Write(const SortedTank& tank, const wxString& name = "PLX",
                     const TransferOptions& options = {}) {
    wxLogNull quiet;
    RecordingSink sink;
    return WriteSortFile(tank.Plx, name, sink, options);
}

// The sort file's bytes for the single-store block: the map, then the codes of records 1 to 7.
std::vector<unsigned char> SortBytes(const std::vector<int>& channels,
                                     const std::vector<int8_t>& codes) {
    // The map is kSortResultChannelMapBytes zero bytes, with a 1 at each listed channel's index,
    // so a channel must be below that size. Each code is then appended as one byte, so -1 becomes
    // 0xFF.
    std::vector<unsigned char> bytes(kSortResultChannelMapBytes, 0);
    for (const int channel : channels) {
        bytes[static_cast<size_t>(channel)] = 1;
    }
    for (const int8_t code : codes) {
        bytes.push_back(static_cast<unsigned char>(code));
    }
    return bytes;
}

// The units go to SortedPlxFor in Snip-record order; the refusal cases show that a single unit
// such as {200} lands on all four spikes.
SortedTank SingleStoreTank(const std::vector<int16_t>& units) {
    const TankBuilder block = copiertest::SingleStoreBlock();
    return SortedTank(block, copiertest::SortedPlxFor(block, units));
}

// Everything under the block folder but its sort folder, and the PLX file.
std::map<wxString, std::vector<unsigned char>> BlockWithoutSorts(const SortedTank& tank) {
    // Dropping the "sort" key leaves the sort folder out of the comparison. The PLX file's bytes
    // are added under a key of their own, so a change to the PLX file is caught as well.
    auto files = Snapshot(tank.BlockFolder);
    files.erase("sort");
    files["../plx"] = ReadFileBytes(tank.Plx);
    return files;
}

} // namespace

TEST(SortFileTransfer, SnipRecordsTakeTheirSpikesUnitsAndEveryOtherRecordKeepsItsIndexCode) {
    // Units by Snip record: 2 on channel 1, 0 and 5 on channel 3, 0 on channel 2.
    SortedTank tank = SingleStoreTank({2, 0, 5, 0});
    // Taken before the write, so the comparison after it catches any change outside the sort
    // folder.
    const auto before = BlockWithoutSorts(tank);

    const TransferResult result = Write(tank);

    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    const wxString sortFile = SortFileOf(tank, "PLX");
    EXPECT_EQ(result.TargetFile, sortFile);
    EXPECT_TRUE(result.BackupFile.empty()); // nothing was there to keep
    // Records 1 to 7: the mark's 0, unit 2, the stream's low byte 0xFF as -1, unit 0, the
    // strobe's 7, unit 5, unit 0. Channel 2 has spikes, but none of a unit: not marked.
    EXPECT_EQ(ReadFileBytes(sortFile), SortBytes({1, 3}, {0, 2, -1, 0, 7, 5, 0}));
    EXPECT_EQ(result.SnipCount, 4u);
    EXPECT_EQ(result.ChangedSnipCount, 3u); // the second keeps its 0
    // The index and everything else of the block as they were, no backup of the index made.
    EXPECT_EQ(BlockWithoutSorts(tank), before);
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    // Nothing but the sort file in its folder: no new file left under a name of its own.
    EXPECT_EQ(Snapshot(result.SortFolder).size(), 1u);
}

// The expected map {1, 2} follows from the units {3, 0, 0, 4}. Channel 1 has unit 3 and channel 2
// has unit 4, while both of channel 3's spikes have 0, so channel 3 stays unmarked, as channel 2
// did in the first test.
TEST(SortFileTransfer, ASortFileOfTheNameIsKeptAsTheBackupAndRestorePutsItBack) {
    SortedTank tank = SingleStoreTank({1, 1, 1, 1});
    ASSERT_TRUE(Write(tank).Completed);
    const wxString sortFile = SortFileOf(tank, "PLX");
    const auto first = ReadFileBytes(sortFile);
    // Another sort of the same name, and one of another name that stays out of it.
    copiertest::SortedPlxFor(copiertest::SingleStoreBlock(), {3, 0, 0, 4}).Save(tank.Plx);
    ASSERT_TRUE(Write(tank, "Other").Completed);
    const TransferResult second = Write(tank);
    ASSERT_TRUE(second.Completed) << TransferMessage(second);

    EXPECT_EQ(second.BackupFile, sortFile + ".backup");
    EXPECT_EQ(ReadFileBytes(sortFile + ".backup"), first);
    EXPECT_EQ(ReadFileBytes(sortFile), SortBytes({1, 2}, {0, 3, -1, 0, 7, 0, 4}));

    wxLogNull quiet;
    // Called with the block folder here and with the PLX path at 242; both must lead to the same
    // sort folder.
    const TransferResult restored = RestoreSortFile(tank.BlockFolder, "PLX");
    ASSERT_TRUE(restored.Completed) << TransferMessage(restored);
    EXPECT_EQ(restored.TargetFile, sortFile);
    EXPECT_EQ(ReadFileBytes(sortFile), first);
    // The sort it replaced is kept in its turn: an undo loses no sorter's units.
    EXPECT_EQ(restored.BackupFile, sortFile + ".backup");
    EXPECT_EQ(ReadFileBytes(sortFile + ".backup"), SortBytes({1, 2}, {0, 3, -1, 0, 7, 0, 4}));
    EXPECT_TRUE(Exists(SortFileOf(tank, "Other")));
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    EXPECT_EQ(Snapshot(restored.SortFolder).size(), 2u); // no copy left under a name of its own

    // Undone again: the later sort is back, and the first is the backup once more.
    const TransferResult again = RestoreSortFile(tank.Plx, "PLX");
    ASSERT_TRUE(again.Completed) << TransferMessage(again);
    EXPECT_EQ(ReadFileBytes(sortFile), SortBytes({1, 2}, {0, 3, -1, 0, 7, 0, 4}));
    EXPECT_EQ(ReadFileBytes(sortFile + ".backup"), first);
}

// Two writes are needed before a ".backup" exists; deleting the sort file afterwards leaves the
// backup as the only file of the name.
TEST(SortFileTransfer, RestoreOfABackupWhoseSortFileIsGonePutsItBackAndKeepsNoBackup) {
    SortedTank tank = SingleStoreTank({1, 1, 1, 1});
    ASSERT_TRUE(Write(tank).Completed);
    ASSERT_TRUE(Write(tank).Completed);
    const wxString sortFile = SortFileOf(tank, "PLX");
    const auto earlier = ReadFileBytes(sortFile + ".backup");
    ASSERT_TRUE(wxRemoveFile(sortFile));

    wxLogNull quiet;
    const TransferResult restored = RestoreSortFile(tank.Plx, "PLX");
    ASSERT_TRUE(restored.Completed) << TransferMessage(restored);
    EXPECT_TRUE(restored.BackupFile.empty());
    EXPECT_EQ(ReadFileBytes(sortFile), earlier);
    // A single file means the backup was moved into place rather than copied.
    EXPECT_EQ(Snapshot(restored.SortFolder).size(), 1u);

    // Now nothing of the name was replaced: nothing more to put back, and the sort file stays.
    const TransferResult again = RestoreSortFile(tank.Plx, "PLX");
    EXPECT_EQ(again.Stage, TransferStage::NothingToRestore);
    EXPECT_NE(TransferMessage(again).find("no sort file of this name has been replaced"),
              wxString::npos)
        << TransferMessage(again);
    EXPECT_EQ(ReadFileBytes(sortFile), earlier);
}

// The lock is taken in this process after two writes, so a ".backup" is there to restore. The
// refusal must come from the Lock step and leave the sort/PLX folder byte for byte.
TEST(SortFileTransfer, ARestoreWhileAnotherRunHoldsTheBlockIsRefusedAndChangesNothing) {
    SortedTank tank = SingleStoreTank({1, 1, 1, 1});
    ASSERT_TRUE(Write(tank).Completed);
    ASSERT_TRUE(Write(tank).Completed);
    const auto before = Snapshot(tank.BlockFolder + "/sort/PLX");
    const BlockLock held(tank.BlockFolder);
    ASSERT_EQ(held.GetState(), BlockLock::State::Held);

    wxLogNull quiet;
    const TransferResult result = RestoreSortFile(tank.Plx, "PLX");
    EXPECT_EQ(result.Stage, TransferStage::BlockBusy);
    EXPECT_EQ(result.Problem.FailedStep(), Step::Lock);
    EXPECT_EQ(Snapshot(tank.BlockFolder + "/sort/PLX"), before);
}

// No write happened, so neither a sort file nor a backup exists; the message must name the block
// folder that was searched.
TEST(SortFileTransfer, RestoreOfASortNeverWrittenChangesNothing) {
    SortedTank tank = SingleStoreTank({1});
    const auto before = Snapshot(tank.BlockFolder);
    wxLogNull quiet;
    const TransferResult result = RestoreSortFile(tank.Plx, "PLX");
    EXPECT_EQ(result.Stage, TransferStage::NothingToRestore);
    EXPECT_NE(TransferMessage(result).find(tank.BlockFolder), wxString::npos)
        << TransferMessage(result);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}

// One row per refusal; Name also becomes the test's name through the lambda at the end of the
// instantiation.
struct RefusedCase {
    const char* Name;
    std::vector<int16_t> Units;   // by Snip record, for the single-store block
    std::vector<int> MovedSpikes; // spikes the sorter put on channel 9
    bool TwoStores;               // the PLX file of the block with two snippet stores instead
    const char* Words;            // the reason says
};

class SortFileRefusal : public testing::TestWithParam<RefusedCase> {};

TEST_P(SortFileRefusal, IsToldWithItsCountAndCreatesNothing) {
    const RefusedCase& c = GetParam();
    const TankBuilder block =
        c.TwoStores ? copiertest::RecordedBlock() : copiertest::SingleStoreBlock();
    PlxFile sorted = copiertest::SortedPlxFor(block, c.Units);
    auto spikes = sorted.SpikeBlocks();
    for (const int spike : c.MovedSpikes) {
        // SpikeBlocks hands back const pointers into sorted.Blocks. The cast edits the header in
        // place, so the change must happen before SortedTank is built at 317. MovedSpikes entries
        // are zero-based positions among the spikes.
        const_cast<testkit::PlxBlock*>(spikes[static_cast<size_t>(spike)])->Header.Channel = 9;
    }
    SortedTank tank(block, sorted);
    const auto before = Snapshot(tank.BlockFolder);

    const TransferResult result = Write(tank);

    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(result.Stage, TransferStage::SortRefused);
    EXPECT_NE(TransferReason(result).find(c.Words), wxString::npos) << TransferReason(result);
    EXPECT_NE(TransferMessage(result).find(TransferReason(result)), wxString::npos)
        << TransferMessage(result);
    EXPECT_NE(TransferMessage(result).find("Nothing was changed"), wxString::npos)
        << TransferMessage(result);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before); // not even the sort folder
}

// Unit128 counts only the 128: 127 still fits. MovedAndLarge shows that both reasons are reported
// together, joined by a semicolon. TwoStores uses the two-store block, so the spikes match Snip
// records of two stores and the reason names both.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortFileRefusal,
    testing::Values(
        RefusedCase{"OneMoved", {1}, {2}, false, "1 spike was moved to another channel"},
        RefusedCase{"TwoMoved", {1}, {0, 3}, false, "2 spikes were moved to another channel"},
        RefusedCase{"Unit128", {1, 128, 127, 0}, {}, false, "1 spike has a unit above 127"},
        // A negative unit is a unit above 127 to a sort file too: its 16 bits are 0xFFFF.
        RefusedCase{"UnitMinusOne", {-1}, {}, false, "4 spikes have a unit above 127"},
        RefusedCase{"MovedAndLarge",
                    {200},
                    {1},
                    false,
                    "1 spike was moved to another channel by the sorter, and a sort file holds "
                    "units alone, never a channel; 4 spikes have a unit above 127"},
        RefusedCase{"TwoStores", {1}, {}, true, "belong to 2 stores of the index (eNeu, eNe2)"}),
    [](const testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.Name); });

// The index holds 9 records, while the sort file holds codes only for records 1 to 7.
// ChangedSnipCount still matches the real write's 3 although no file is made.
TEST(SortFileTransfer, ADryRunCountsAndNamesTheFilesButCreatesNothing) {
    SortedTank tank = SingleStoreTank({2, 0, 5, 0});
    const auto before = Snapshot(tank.BlockFolder);
    TransferOptions options;
    options.DryRun = true;
    const TransferResult result = Write(tank, "PLX", options);
    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(result.TargetFile, SortFileOf(tank, "PLX"));
    EXPECT_EQ(result.IndexRecordCount, 9u);
    EXPECT_EQ(result.ChangedSnipCount, 3u);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}

TEST(SortFileTransfer, ACountMismatchIsRefusedBeforeAnythingIsMade) {
    const TankBuilder block = copiertest::SingleStoreBlock();
    PlxFile sorted = copiertest::SortedPlxFor(block, {1});
    // With the last spike removed, 3 spikes face 4 Snip records, so the counts disagree before any
    // pairing or writing.
    sorted.Blocks.pop_back(); // the last spike
    SortedTank tank(block, sorted);
    const auto before = Snapshot(tank.BlockFolder);
    const TransferResult result = Write(tank);
    EXPECT_EQ(result.Stage, TransferStage::CountMismatch);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}

TEST(SortFileTransfer, ABlockAnotherRunHoldsIsLeftAlone) {
    SortedTank tank = SingleStoreTank({1});
    // The lock is held before the snapshot, so the snapshot shows the block as the busy run sees
    // it.
    const BlockLock held(tank.BlockFolder);
    ASSERT_EQ(held.GetState(), BlockLock::State::Held);
    const auto before = Snapshot(tank.BlockFolder);
    const TransferResult result = Write(tank);
    EXPECT_EQ(result.Stage, TransferStage::BlockBusy);
    EXPECT_NE(TransferMessage(result).find(result.SortFolder + " was left as it is"),
              wxString::npos)
        << TransferMessage(result);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}

TEST(SortFileTransfer, WhatAKilledRunLeftInTheSortFolderIsRemovedAndNothingElse) {
    SortedTank tank = SingleStoreTank({1});
    const wxString sortFile = SortFileOf(tank, "PLX");
    ASSERT_TRUE(
        wxFileName::Mkdir(wxFileName(sortFile).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // These three names stand in for a killed run's leftovers. Of them, only ".new-notmine.txt"
    // survives, so the count of 2 is that file plus the new sort file, named eNeu.SortResult.
    for (const char* left : {".new-Ab3dE9", ".backup.tmp-xY12zz", ".new-notmine.txt"}) {
        testkit::WriteFileBytes(sortFile + left, {1, 2, 3});
    }
    ASSERT_TRUE(Write(tank).Completed);
    const auto files = Snapshot(wxFileName(sortFile).GetPath());
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.count("eNeu.SortResult.new-notmine.txt"), 1u);
}

struct NameCase {
    const char* Name;
    bool Fine;
};

class SortName : public testing::TestWithParam<NameCase> {};

// An empty string from SortNameProblem means the name can be used. "..x" is accepted, while "."
// and "..", along with names holding either kind of slash, are refused.
TEST_P(SortName, IsOneFoldersNameOrToldWhyNot) {
    const wxString problem = SortNameProblem(wxString::FromUTF8(GetParam().Name));
    EXPECT_EQ(problem.empty(), GetParam().Fine) << GetParam().Name << ": " << problem;
}

INSTANTIATE_TEST_SUITE_P(Cases, SortName,
                         testing::Values(NameCase{"PLX", true}, NameCase{"my sort 2", true},
                                         NameCase{"..x", true}, NameCase{"Sortierung-Ä", true},
                                         NameCase{"", false}, NameCase{".", false},
                                         NameCase{"..", false}, NameCase{"a/b", false},
                                         NameCase{"/PLX", false}, NameCase{"a\\b", false}));

// The snapshot of the whole tank is there because "../../Escaped" would reach outside the block
// folder. Restore must also treat each bad name as having nothing to restore, rather than looking
// anywhere.
TEST(SortFileTransfer, ANameThatIsNoFoldersNameIsRefusedBeforeAnythingIsTouched) {
    SortedTank tank = SingleStoreTank({1});
    const auto tankBefore = Snapshot(tank.Tank);
    const auto blockBefore = Snapshot(tank.BlockFolder);
    for (const char* name : {"../../Escaped", "", "."}) {
        const TransferResult written = Write(tank, name);
        EXPECT_EQ(written.Stage, TransferStage::SortRefused) << name;
        EXPECT_NE(TransferReason(written).find("the sort's name cannot be used"), wxString::npos)
            << TransferReason(written);
        wxLogNull quiet;
        EXPECT_EQ(RestoreSortFile(tank.Plx, name).Stage, TransferStage::NothingToRestore);
    }
    EXPECT_EQ(Snapshot(tank.Tank), tankBefore);
    EXPECT_EQ(Snapshot(tank.BlockFolder), blockBefore);
}
