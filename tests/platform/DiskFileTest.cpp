// The system file calls the engines make, on whichever platform the tests run: binary files,
// exclusive creation, replacing by rename, hard links and paths past the classic length limit.

#include <gtest/gtest.h>

#include <vector>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "TankBuilder.h"
#include "platform/DiskFile.h"

using testkit::ReadFileBytes;
using testkit::TempFolder;
using testkit::WriteFileBytes;

namespace {

// Line ends and the byte a text-mode file would stop at, among others.
const std::vector<unsigned char> kAwkwardBytes = {0x0A, 0x0D, 0x0A, 0x1A, 0x00, 0xFF, 0x0A};

std::vector<unsigned char> WrittenThrough(const wxString& path) {
    wxFile file;
    long error = 0;
    bool taken = false;
    if (!CreateNewDiskFile(file, path, error, taken)) {
        return {};
    }
    file.Write(kAwkwardBytes.data(), kAwkwardBytes.size());
    EXPECT_TRUE(FlushDiskFile(file));
    file.Close();
    return ReadFileBytes(path);
}

} // namespace

TEST(DiskFile, BytesAreWrittenAndReadAsTheyAreWithNoLineEndTranslation) {
    TempFolder folder;
    EXPECT_EQ(WrittenThrough(folder / "new.plx"), kAwkwardBytes);

    wxFile file;
    ASSERT_TRUE(OpenDiskFileForReading(file, folder / "new.plx"));
    std::vector<unsigned char> read(64);
    EXPECT_EQ(file.Read(read.data(), read.size()), static_cast<ssize_t>(kAwkwardBytes.size()));
}

TEST(DiskFile, ANewFileIsNeverMadeOverAnExistingName) {
    TempFolder folder;
    WriteFileBytes(folder / "taken", {'o', 'l', 'd'});
    ASSERT_TRUE(wxFileName::Mkdir(folder / "folder"));
    for (const char* name : {"taken", "folder"}) {
        wxFile file;
        long error = 0;
        bool taken = false;
        EXPECT_FALSE(CreateNewDiskFile(file, folder / name, error, taken)) << name;
        EXPECT_TRUE(taken) << name;
        EXPECT_FALSE(file.IsOpened());
    }
    EXPECT_EQ(ReadFileBytes(folder / "taken"), (std::vector<unsigned char>{'o', 'l', 'd'}));

    wxFile file;
    long error = 0;
    bool taken = true;
    const wxString inMissingFolder = folder / "missing" + wxFileName::GetPathSeparator() + "x";
    EXPECT_FALSE(CreateNewDiskFile(file, inMissingFolder, error, taken));
    EXPECT_FALSE(taken);
    EXPECT_NE(error, 0);
}

TEST(DiskFile, RenamingReplacesAnExistingFileInOneStep) {
    TempFolder folder;
    WriteFileBytes(folder / "index.tsq", {1, 2, 3});
    WriteFileBytes(folder / "index.tsq.fixed", {4, 5});
    long error = 0;
    ASSERT_TRUE(ReplaceByRename(folder / "index.tsq.fixed", folder / "index.tsq", error)) << error;
    EXPECT_EQ(ReadFileBytes(folder / "index.tsq"), (std::vector<unsigned char>{4, 5}));
    EXPECT_FALSE(DiskEntryExists(folder / "index.tsq.fixed"));

    EXPECT_FALSE(ReplaceByRename(folder / "gone", folder / "index.tsq", error));
    EXPECT_EQ(ReadFileBytes(folder / "index.tsq"), (std::vector<unsigned char>{4, 5}));
}

TEST(DiskFile, AHardLinkIsASecondNameAndRemovingItLeavesTheFile) {
    TempFolder folder;
    WriteFileBytes(folder / "index.tsq", {7, 8});
    ASSERT_TRUE(MakeHardLink(folder / "index.tsq", folder / "index.tsq.orig"));
    EXPECT_EQ(ReadFileBytes(folder / "index.tsq.orig"), (std::vector<unsigned char>{7, 8}));
    EXPECT_FALSE(MakeHardLink(folder / "index.tsq", folder / "index.tsq.orig")); // taken
    EXPECT_TRUE(RemoveDiskEntry(folder / "index.tsq.orig"));
    EXPECT_FALSE(DiskEntryExists(folder / "index.tsq.orig"));
    EXPECT_TRUE(DiskEntryExists(folder / "index.tsq"));
    EXPECT_TRUE(RemoveDiskEntry(folder / "never there"));
    ASSERT_TRUE(wxFileName::Mkdir(folder / "sub"));
    EXPECT_FALSE(RemoveDiskEntry(folder / "sub")); // never a folder
}

TEST(DiskFile, PathsLongerThanTheClassicLimitWork) {
    TempFolder folder;
    wxString deep = folder.Path();
#ifdef _WIN32
    const wxString extended = "\\\\?\\"; // the test makes its folders past the limit itself
#else
    const wxString extended;
#endif
    for (int level = 0; deep.length() < 300; ++level) {
        deep += wxFileName::GetPathSeparator() + wxString::Format("Recording session %02d", level);
        ASSERT_TRUE(wxFileName::Mkdir(extended + deep)) << deep;
    }
    const wxString path = deep + wxFileName::GetPathSeparator() + "Block-1.plx";
    ASSERT_GT(path.length(), 260u);
    EXPECT_EQ(WrittenThrough(path + ".partial"), kAwkwardBytes);
    long error = 0;
    ASSERT_TRUE(ReplaceByRename(path + ".partial", path, error)) << error;
    wxFile file;
    ASSERT_TRUE(OpenDiskFileForReading(file, path));
    EXPECT_EQ(file.Length(), static_cast<wxFileOffset>(kAwkwardBytes.size()));
    EXPECT_TRUE(CanListFolder(deep, error));
    file.Close(); // on Windows a removed file that is still open keeps its folder from going
    EXPECT_TRUE(RemoveDiskEntry(path));
    // The folders go here, deepest first: not every recursive removal copes with such paths.
    for (wxString inner = deep; inner.length() > folder.Path().length();
         inner = inner.BeforeLast(wxFileName::GetPathSeparator())) {
        ASSERT_TRUE(wxFileName::Rmdir(extended + inner)) << inner;
    }
}
