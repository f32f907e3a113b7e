/*
 * Tests of how a tank folder is split into blocks. FindFirstBlockFile picks a block's first
 * matching file. LookAtBlockFolder reports whether a folder holds both an index and a data file,
 * and how each was found. TankFolders lists a tank's subfolders for CountsAsBlock to judge. The
 * path helpers split a block path into its tank folder and display name. Each test builds its
 * files inside a TempFolder, so the folder holds exactly what the test made.
 */
#include <cerrno>
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"

using testkit::TempFolder;

namespace {
// Writes an empty file, since only the file's name and place matter to the code under test.
void Touch(const wxString& path) {
    testkit::WriteFileBytes(path, {});
}
// Makes the folder and any missing parents. A failed ASSERT_TRUE here returns from this helper
// only, so the test is marked failed but goes on running.
void MakeFolder(const wxString& path) {
    ASSERT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
}
} // namespace

// A file in a subfolder and a dot-named file are both passed over, so the first lookup gives an
// empty string. The later file is marked hidden but has no leading dot, and it is still returned.
// A folder that does not exist gives an empty string too.
TEST(BlockFolder, FirstBlockFileIsAFileDirectlyInTheFolderWithNoDotBeforeItsName) {
    TempFolder tank;
    const wxString block = tank / "Block-1";
    MakeFolder(block);
    const wxString separator = wxFileName::GetPathSeparator();
    MakeFolder(block + separator + "nested");
    Touch(block + separator + "nested" + separator + "deep.tsq");
    Touch(block + separator + ".hidden.tsq");
    testkit::MakeHidden(block + separator + ".hidden.tsq");
    EXPECT_EQ(FindFirstBlockFile(block, "*.tsq"), "");
    // Windows hides by an attribute, which copying a block may set: such a file is read.
    Touch(block + separator + "T_Block-1.tsq");
    testkit::MakeHidden(block + separator + "T_Block-1.tsq");
    EXPECT_EQ(FindFirstBlockFile(block, "*.tsq"), block + separator + "T_Block-1.tsq");
    EXPECT_EQ(FindFirstBlockFile(tank / "missing", "*.tsq"), "");
}

TEST(BlockFolder, ABlockNeedsBothFilesAndHiddenOnesCount) {
    TempFolder tank;
    MakeFolder(tank / "only-index");
    // With only the index present, the data side reports Absent and the folder LacksAFile.
    Touch(tank / "only-index/a.tsq");
    MakeFolder(tank / "hidden-index");
    Touch(tank / "hidden-index/.a.tsq");
    Touch(tank / "hidden-index/a.tev");
    const BlockFolderLook onlyIndex = LookAtBlockFolder(SystemFileSystem(), tank / "only-index");
    EXPECT_EQ(onlyIndex.State, FolderState::LacksAFile);
    EXPECT_EQ(onlyIndex.Data.How, BlockFileFound::Absent);
    // The dot-named index is still recorded, with How set to HiddenOnly and its Name keeping the
    // dot, yet the folder stays LacksAFile.
    const BlockFolderLook hidden = LookAtBlockFolder(SystemFileSystem(), tank / "hidden-index");
    EXPECT_EQ(hidden.State, FolderState::LacksAFile);
    EXPECT_EQ(hidden.Index.How, BlockFileFound::HiddenOnly);
    EXPECT_EQ(hidden.Index.Name, ".a.tsq");
}

TEST(BlockFolder, TankListingHoldsTheBlockFoldersOnly) {
    TempFolder tank;
    for (const char* name : {"b1", "b2", "b3"}) {
        MakeFolder(tank / name);
        Touch(tank / name + "/x.tsq");
        Touch(tank / name + "/x.tev");
    }
    MakeFolder(tank / "notes");
    Touch(tank / "notes/readme.txt");
    MakeFolder(tank / ".hidden-block");
    Touch(tank / ".hidden-block/x.tsq");
    Touch(tank / ".hidden-block/x.tev");
    // Both a leading dot and the hidden mark are set, so this folder holds both files and still
    // never appears in the listing.
    testkit::MakeHidden(tank / ".hidden-block");
    // A loose file in the tank is not a folder and is not listed.
    Touch(tank / "b4.tsq");

    // Left empty, so b10 is listed but CountsAsBlock gives false for it, as for notes, which holds
    // neither a .tsq nor a .tev.
    MakeFolder(tank / "b10");
    const ResultOr<std::vector<wxString>> folders = TankFolders(SystemFileSystem(), tank.Path());
    ASSERT_TRUE(folders.Ok());
    // Every folder that is not hidden, in the order of the names; which of them count as
    // blocks is the look's to say.
    EXPECT_EQ(folders.Value(), (std::vector<wxString>{tank / "b1", tank / "b2", tank / "b3",
                                                      tank / "b10", tank / "notes"}));
    std::vector<bool> counted;
    for (const wxString& folder : folders.Value()) {
        counted.push_back(CountsAsBlock(LookAtBlockFolder(SystemFileSystem(), folder)));
    }
    EXPECT_EQ(counted, (std::vector<bool>{true, true, true, false, false}));
    // A tank that cannot be listed is a failure that says why, never a tank of no blocks.
    const ResultOr<std::vector<wxString>> missing =
        TankFolders(SystemFileSystem(), tank / "missing");
    // The failure carries the step that failed and the system error number, ENOENT for a folder
    // that does not exist.
    ASSERT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Failure().FailedStep(), Step::List);
    EXPECT_EQ(missing.Failure().SystemError(), ENOENT);
}

// TankFolderOf gives an empty string for a bare name and keeps the root for a block directly under
// it. PlxPathForBlock appends .plx to the whole path, so the dot in Block.2 is kept and not
// treated as an extension.
TEST(BlockFolder, PathPieces) {
    EXPECT_EQ(TankFolderOf("/data/Rat1/Block-3"), "/data/Rat1");
    EXPECT_EQ(TankFolderOf("Block-3"), "");
    EXPECT_EQ(TankFolderOf("/Block-3"), "/"); // a block right below the root
    EXPECT_EQ(DisplayNameOf("/data/Rat1/Block-3"), "Block-3");
    EXPECT_EQ(DisplayNameOf("Block-3"), "Block-3");
    EXPECT_EQ(PlxPathForBlock("/data/Rat1/Block.2"), "/data/Rat1/Block.2.plx");
}

TEST(BlockFolder, PathsSplitAtEverySeparatorOfThePlatform) {
    struct Case {
        const char* Path;
        const char* Tank;
        const char* Name;
    };
#ifdef _WIN32
    // Typed with backslashes, forward slashes or both.
    const Case cases[] = {
        {"C:\\data\\Rat1\\Block-3", "C:\\data\\Rat1", "Block-3"},
        {"C:/data/Rat1/Block-3", "C:/data/Rat1", "Block-3"},
        {"C:\\data/Rat1\\Block-3", "C:\\data/Rat1", "Block-3"},
        {"C:/data\\Rat1/Block-3", "C:/data\\Rat1", "Block-3"},
        {"\\\\server\\share\\Rat 1\\Block 3", "\\\\server\\share\\Rat 1", "Block 3"},
    };
#else
    // A backslash is a character of a name here.
    const Case cases[] = {
        {"/data/Rat1/Block\\3", "/data/Rat1", "Block\\3"},
        {"/data/Rat\\1/Block-3", "/data/Rat\\1", "Block-3"},
    };
#endif
    // Each path checks both helpers, so the tank part and the name part are tested as one split.
    for (const Case& c : cases) {
        EXPECT_EQ(TankFolderOf(c.Path), c.Tank) << c.Path;
        EXPECT_EQ(DisplayNameOf(c.Path), c.Name) << c.Path;
    }
}
