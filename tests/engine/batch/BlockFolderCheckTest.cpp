// The check a front-end makes of the folder the user names, before any batch: it must agree
// with the batch on what is a block, and say why a folder is not.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "engine/batch/BlockFolderCheck.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"
#include "tests/engine/batch/BrokenTank.h"

using brokentank::Expected;
using brokentank::Join;

namespace {

std::vector<std::string> Names(const std::vector<wxString>& folders) {
    std::vector<std::string> names;
    for (const wxString& folder : folders) {
        names.push_back(DisplayNameOf(folder).ToStdString());
    }
    return names;
}

// As the user "nobody", whom the closed folder stops (root passes everywhere).
class BlockFolderCheckTest : public testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the closed folder is made with POSIX permissions";
#else
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root can act as another user";
        }
#endif
    }

    brokentank::BrokenTank tank;
};

TEST_F(BlockFolderCheckTest, EveryFolderTheBatchConvertsIsABlockAndEveryOtherSaysWhyNot) {
#ifndef _WIN32
    brokentank::ActingAsNobody nobody;
#endif
    for (const Expected& expected : tank.Blocks()) {
        const FolderCheck check =
            CheckBlockFolder(SystemFileSystem(), Join(tank.Tank, expected.Name));
        const bool unreadable = expected.Reason.find("cannot be read") != std::string::npos;
        if (expected.Fate == Expected::NotABlock || unreadable) {
            EXPECT_EQ(check.Verdict,
                      unreadable ? FolderVerdict::Unreadable : FolderVerdict::NotABlock)
                << expected.Name;
            EXPECT_EQ(check.Reason.ToStdString(), expected.Reason) << expected.Name;
        } else {
            // A folder where the PLX file goes is the output's trouble, not the block's.
            EXPECT_EQ(check.Verdict, FolderVerdict::Block) << expected.Name;
            EXPECT_TRUE(check.Reason.empty()) << expected.Name << ": " << check.Reason;
            EXPECT_EQ(check.TsqPath, FindFirstBlockFile(Join(tank.Tank, expected.Name), "*.tsq"));
        }
    }
}

TEST_F(BlockFolderCheckTest, ATankListsTheBlocksTheBatchConvertsInTheOrderOfTheirNames) {
#ifndef _WIN32
    brokentank::ActingAsNobody nobody;
#endif
    const FolderCheck check = CheckBlockFolder(SystemFileSystem(), tank.Tank);
    EXPECT_EQ(check.Verdict, FolderVerdict::Tank);
    // Counted as the batch counts them: the broken blocks and the one that cannot be read are
    // among them; Notes and Block-7.plx, which hold nothing of a block, are not.
    std::vector<std::string> counted;
    for (const Expected& expected : tank.Blocks()) {
        counted.push_back(expected.Name);
    }
    EXPECT_EQ(Names(check.Blocks), counted);
    EXPECT_EQ(check.FirstBlock, Join(tank.Tank, "Block-1"));
    EXPECT_EQ(Names(TankBlocks(SystemFileSystem(), tank.Tank).Value()), Names(check.Blocks));
    // A folder of no blocks is no tank.
    EXPECT_EQ(CheckBlockFolder(SystemFileSystem(), Join(tank.Tank, "Notes")).Verdict,
              FolderVerdict::NotABlock);
}

TEST_F(BlockFolderCheckTest, AnIndexThatDoesNotOpenGivesTheSystemsReason) {
    const wxString block = brokentank::Content().WriteBlock(tank.Tank, "Block-11");
    const wxString index = FindFirstBlockFile(block, "*.tsq");
#ifndef _WIN32
    chmod(index.fn_str(), 0);
    brokentank::ActingAsNobody nobody;
#endif
    const FolderCheck check = CheckBlockFolder(SystemFileSystem(), block);
    EXPECT_EQ(check.Verdict, FolderVerdict::UnreadableIndex);
    EXPECT_EQ(check.Reason,
              "the index file " + DisplayNameOf(index) + " cannot be read (Permission denied)");
}

TEST_F(BlockFolderCheckTest, NoFolderOrAFileIsNoFolder) {
    const wxString file = FindFirstBlockFile(Join(tank.Tank, "Block-1"), "*.tsq");
    const FolderCheck missing = CheckBlockFolder(SystemFileSystem(), Join(tank.Tank, "Block-99"));
    EXPECT_EQ(missing.Verdict, FolderVerdict::NoFolder);
    EXPECT_EQ(missing.Reason, "there is no such folder");
    const FolderCheck aFile = CheckBlockFolder(SystemFileSystem(), file);
    EXPECT_EQ(aFile.Verdict, FolderVerdict::NoFolder);
    EXPECT_EQ(aFile.Reason, "it is not a folder");
}

} // namespace
