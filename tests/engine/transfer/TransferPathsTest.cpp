/*
 * Tests DeriveTransferPaths and DeriveBlockPaths, which turn a PLX file path or a block folder
 * into the names a transfer works with. These are the tank and block names, the block folder and
 * the expected data file; once SetDataFile names the data file actually found, they also include
 * the index file and its fixed and backup siblings. Expected values go through
 * testkit::NativePath, so the same slash-written paths compare on each platform. Relative paths
 * are completed from the current folder, and on POSIX ".." is resolved on disk, after symbolic
 * links.
 */
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "engine/transfer/TransferPaths.h"
#include "platform/PathNormalisation.h"

#ifndef _WIN32
#include <unistd.h>
#endif

// The tank is the folder holding the PLX file, the block is its file name without extension, and
// the data file "<tank>_<block>.tev" lies in a folder named after the block.
TEST(TransferPaths, EveryNameFollowsFromThePlxFile) {
    const TransferPaths paths = DeriveTransferPaths("/data/Rat1/Block-3.plx");
    EXPECT_EQ(paths.PlxFile, testkit::NativePath("/data/Rat1/Block-3.plx"));
    EXPECT_EQ(paths.BlockName, "Block-3");
    EXPECT_EQ(paths.TankName, "Rat1");
    EXPECT_EQ(paths.BlockFolder, testkit::NativePath("/data/Rat1/Block-3"));
    EXPECT_EQ(paths.ExpectedDataFile, testkit::NativePath("/data/Rat1/Block-3/Rat1_Block-3.tev"));
    EXPECT_EQ(ExpectedIndexFile(paths), testkit::NativePath("/data/Rat1/Block-3/Rat1_Block-3.tsq"));

    // The index and its siblings follow the data file given to SetDataFile, not the expected one:
    // other.tev gives other.tsq, and ".fixed", ".orig" and ".backup" are appended to the whole
    // index name.
    TransferPaths found = paths;
    SetDataFile(found, testkit::NativePath("/data/Rat1/Block-3/other.tev"));
    EXPECT_EQ(found.IndexFile, testkit::NativePath("/data/Rat1/Block-3/other.tsq"));
    EXPECT_EQ(found.NewIndex, testkit::NativePath("/data/Rat1/Block-3/other.tsq.fixed"));
    EXPECT_EQ(found.FirstBackup, testkit::NativePath("/data/Rat1/Block-3/other.tsq.orig"));
    EXPECT_EQ(found.LaterBackup, testkit::NativePath("/data/Rat1/Block-3/other.tsq.backup"));
}

TEST(TransferPaths, OnlyTheLastDotOfTheFileNameEndsTheBlockName) {
    // The tank name "Rat.1" keeps its dot, and only ".plx" is cut from "Block.2.plx".
    const TransferPaths dotted = DeriveTransferPaths("/data/Rat.1/Block.2.plx");
    EXPECT_EQ(dotted.BlockName, "Block.2");
    EXPECT_EQ(dotted.BlockFolder, testkit::NativePath("/data/Rat.1/Block.2"));
    EXPECT_EQ(dotted.ExpectedDataFile,
              testkit::NativePath("/data/Rat.1/Block.2/Rat.1_Block.2.tev"));

    // Without an extension the file itself stands where the block folder would be, which makes
    // it no tank block; a dot in a folder's name is never taken for one.
    const TransferPaths bare = DeriveTransferPaths("/data/Rat.1/Block2");
    EXPECT_EQ(bare.BlockFolder, testkit::NativePath("/data/Rat.1/Block2"));
}

TEST(TransferPaths, ARelativePathIsTakenFromTheCurrentFolder) {
    const TransferPaths paths = DeriveTransferPaths("Block-3.plx");
    const wxString cwd = wxFileName::GetCwd();
    EXPECT_EQ(paths.PlxFile, cwd + wxFileName::GetPathSeparator() + "Block-3.plx");
    // The file lies directly in the current folder, so the tank name is that folder's last
    // component.
    EXPECT_EQ(paths.TankName, wxFileName::DirName(cwd).GetDirs().Last());
}

TEST(TransferPaths, DotDotIsResolvedOnDiskAndATildeIsAName) {
    SKIP_ON_WINDOWS("\"..\" after a link follows the link on POSIX only "
                    "(PathNormalisationTest_windows.cpp)");
#ifndef _WIN32
    testkit::TempFolder root;
    // dd/lnk -> dd/far/away, so dd/lnk/.. is dd/far, where the tank lies.
    const wxString dd = root / "dd";
    ASSERT_TRUE(wxFileName::Mkdir(dd + "/far/away", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(dd + "/far/tnk", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_EQ(symlink((dd + "/far/away").fn_str(), (dd + "/lnk").fn_str()), 0);
    // The expected folder is normalised too, so links in the temporary folder's own path resolve
    // the same way on both sides.
    const wxString real = NormalisePath(dd + "/far/tnk");

    // Read lexically, lnk/.. would be dd itself and dd/tnk does not exist; resolved on disk, it is
    // dd/far, where tnk was made.
    const TransferPaths linked = DeriveTransferPaths(dd + "/lnk/../tnk/Block-1.plx");
    EXPECT_EQ(linked.PlxFile, real + "/Block-1.plx");
    EXPECT_EQ(linked.BlockFolder, real + "/Block-1");
    EXPECT_EQ(linked.TankName, "tnk");

    const wxString cwd = wxFileName::GetCwd();
    // Neither "~" nor "$HOME" is expanded: the path is relative, it is appended to the current
    // folder, and "$HOME" becomes the tank name.
    const TransferPaths tilde = DeriveTransferPaths("~/$HOME/Block-1.plx");
    EXPECT_EQ(tilde.PlxFile, cwd + "/~/$HOME/Block-1.plx");
    EXPECT_EQ(tilde.TankName, "$HOME");

    // Starting from the block folder, with a trailing slash, the PLX file is the folder's name
    // plus ".plx" beside it.
    const TransferPaths folder = DeriveBlockPaths(dd + "/far/tnk/Block-1/");
    EXPECT_EQ(folder.BlockFolder, real + "/Block-1");
    EXPECT_EQ(folder.PlxFile, real + "/Block-1.plx");
    EXPECT_EQ(folder.ExpectedDataFile, real + "/Block-1/tnk_Block-1.tev");
#endif
}
