#include <gtest/gtest.h>

#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "copier/TransferPaths.h"

TEST(TransferPaths, EveryNameFollowsFromThePlxFile) {
    const TransferPaths paths = DeriveTransferPaths("/data/Rat1/Block-3.plx");
    EXPECT_EQ(paths.PlxFile, testkit::NativePath("/data/Rat1/Block-3.plx"));
    EXPECT_EQ(paths.BlockName, "Block-3");
    EXPECT_EQ(paths.TankName, "Rat1");
    EXPECT_EQ(paths.BlockFolder, testkit::NativePath("/data/Rat1/Block-3"));
    EXPECT_EQ(paths.ExpectedDataFile, testkit::NativePath("/data/Rat1/Block-3/Rat1_Block-3.tev"));
    EXPECT_EQ(ExpectedIndexFile(paths), testkit::NativePath("/data/Rat1/Block-3/Rat1_Block-3.tsq"));

    TransferPaths found = paths;
    SetDataFile(found, testkit::NativePath("/data/Rat1/Block-3/other.tev"));
    EXPECT_EQ(found.IndexFile, testkit::NativePath("/data/Rat1/Block-3/other.tsq"));
    EXPECT_EQ(found.NewIndex, testkit::NativePath("/data/Rat1/Block-3/other.tsq.fixed"));
    EXPECT_EQ(found.FirstBackup, testkit::NativePath("/data/Rat1/Block-3/other.tsq.orig"));
    EXPECT_EQ(found.LaterBackup, testkit::NativePath("/data/Rat1/Block-3/other.tsq.backup"));
}

TEST(TransferPaths, OnlyTheLastDotOfTheFileNameEndsTheBlockName) {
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
    EXPECT_EQ(paths.TankName, wxFileName::DirName(cwd).GetDirs().Last());
}
