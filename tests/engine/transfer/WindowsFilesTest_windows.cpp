// What Windows adds to a block's files: a read-only flag the new index keeps, a hidden flag that
// hides nothing from the transfer, and files that another program holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::RecordingSink;
using copiertest::Snapshot;
using copiertest::SortedTank;

namespace {
void DropLastSpike(const SortedTank& tank) {
    testkit::PlxFile sorted = testkit::PlxFile::Load(tank.Plx);
    sorted.Blocks.pop_back();
    sorted.Save(tank.Plx);
}
} // namespace

TEST(WindowsFiles, AReadOnlyIndexStaysReadOnlyAndSoDoesItsBackup) {
    SortedTank tank;
    testkit::MakeReadOnly(tank.Index);
    RecordingSink sink;
    for (const char* backup : {".orig", ".backup"}) { // the second transfer replaces a read-only
        SCOPED_TRACE(backup);                         // index again, into a later backup
        const std::vector<unsigned char> before = testkit::ReadFileBytes(tank.Index);
        const TransferResult result = TransferSortCodes(tank.Plx, sink);
        ASSERT_TRUE(result.Completed) << TransferMessage(result);
        EXPECT_TRUE(result.Notes.empty()) << result.Notes.front();
        EXPECT_EQ(testkit::ReadFileBytes(tank.Index), tank.NewIndex);
        EXPECT_TRUE(testkit::IsReadOnly(tank.Index));
        EXPECT_EQ(testkit::ReadFileBytes(tank.Index + backup), before);
        EXPECT_TRUE(testkit::IsReadOnly(tank.Index + backup));
    }
}

TEST(WindowsFiles, AFailedTransferOfAReadOnlyIndexLeavesNothingBehind) {
    SortedTank tank;
    testkit::MakeReadOnly(tank.Index);
    DropLastSpike(tank);
    const auto before = Snapshot(tank.BlockFolder);
    RecordingSink sink;
    const TransferResult result = TransferSortCodes(tank.Plx, sink);
    EXPECT_EQ(result.Stage, TransferStage::CountMismatch);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before); // the read-only new index removed too
    EXPECT_TRUE(testkit::IsReadOnly(tank.Index));
}

TEST(WindowsFiles, HiddenBlockFilesAreReadLikeAnyOther) {
    // The data file is not where its name says, so the block folder is listed to find it.
    SortedTank tank;
    const wxString dataFile = tank.BlockFolder + "\\other.tev";
    const wxString index = tank.BlockFolder + "\\other.tsq";
    ASSERT_TRUE(wxRenameFile(tank.Index.BeforeLast('.') + ".tev", dataFile));
    ASSERT_TRUE(wxRenameFile(tank.Index, index));
    testkit::MakeHidden(dataFile);
    testkit::MakeHidden(index);
    RecordingSink sink;
    const TransferResult result = TransferSortCodes(tank.Plx, sink);
    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(testkit::ReadFileBytes(index), tank.NewIndex);
}

TEST(WindowsFiles, AFileAnotherProgramHoldsIsNamedWithWhatToDo) {
    struct Case {
        const char* Name;
        wxString SortedTank::*Held;
    };
    for (const Case& c :
         {Case{"the PLX file", &SortedTank::Plx}, Case{"the index", &SortedTank::Index}}) {
        SCOPED_TRACE(c.Name);
        SortedTank tank;
        const wxString held = tank.*c.Held;
        const auto before = Snapshot(tank.BlockFolder);
        RecordingSink sink;
        TransferResult result;
        {
            testkit::FileHeldOpen otherProgram(held);
            ASSERT_TRUE(otherProgram.IsHeld());
            result = TransferSortCodes(tank.Plx, sink);
        }
        EXPECT_FALSE(result.Completed);
        EXPECT_EQ(TransferMessage(result),
                  held + " is open in another program or may not be changed; close it and try "
                         "again");
        EXPECT_EQ(Snapshot(tank.BlockFolder), before);
    }
}
