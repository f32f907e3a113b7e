// The system's file calls the engines make, on whichever platform the tests run: binary files,
// exclusive creation, replacing by rename, hard links and paths past the classic length limit,
// and what a failed call says.

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "TankBuilder.h"
#include "platform/FileSystem.h"

using testkit::ReadFileBytes;
using testkit::TempFolder;
using testkit::WriteFileBytes;

namespace {

// Line ends and the byte a text-mode file would stop at, among others.
const std::vector<unsigned char> kAwkwardBytes = {0x0A, 0x0D, 0x0A, 0x1A, 0x00, 0xFF, 0x0A};

FileSystem& Files() {
    return SystemFileSystem();
}

std::vector<unsigned char> WrittenThrough(const wxString& path) {
    File file;
    if (!Files().CreateFresh(file, path)) {
        return {};
    }
    const ResultOr<size_t> written = file.Write(kAwkwardBytes.data(), kAwkwardBytes.size());
    EXPECT_TRUE(written.Ok());
    EXPECT_EQ(written.Value(), kAwkwardBytes.size());
    EXPECT_TRUE(file.FlushAndClose().Ok());
    EXPECT_FALSE(file.IsOpened());
    return ReadFileBytes(path);
}

} // namespace

TEST(FileSystem, BytesAreWrittenAndReadAsTheyAreWithNoLineEndTranslation) {
    TempFolder folder;
    EXPECT_EQ(WrittenThrough(folder / "new.plx"), kAwkwardBytes);

    File file;
    ASSERT_TRUE(Files().OpenForReading(file, folder / "new.plx").Ok());
    EXPECT_EQ(file.Length().Value(), kAwkwardBytes.size());
    std::vector<unsigned char> read(64);
    const ResultOr<size_t> got = file.Read(read.data(), read.size());
    ASSERT_TRUE(got.Ok());
    EXPECT_EQ(got.Value(), kAwkwardBytes.size());
    ASSERT_TRUE(file.Seek(3).Ok());
    EXPECT_EQ(file.Read(read.data(), read.size()).Value(), kAwkwardBytes.size() - 3);
    EXPECT_EQ(read[0], 0x1A);
}

TEST(FileSystem, ANewFileIsNeverMadeOverAnExistingName) {
    TempFolder folder;
    WriteFileBytes(folder / "taken", {'o', 'l', 'd'});
    ASSERT_TRUE(wxFileName::Mkdir(folder / "folder"));
    for (const char* name : {"taken", "folder"}) {
        File file;
        const Result created = Files().CreateFresh(file, folder / name);
        EXPECT_EQ(created.SystemError(), EEXIST) << name;
        EXPECT_EQ(created.FailedStep(), Step::Create) << name;
        EXPECT_EQ(created.Path(), folder / name) << name;
        EXPECT_FALSE(file.IsOpened());
    }
    EXPECT_EQ(ReadFileBytes(folder / "taken"), (std::vector<unsigned char>{'o', 'l', 'd'}));

    File file;
    const wxString inMissingFolder = folder / "missing" + wxFileName::GetPathSeparator() + "x";
    const Result created = Files().CreateFresh(file, inMissingFolder);
    EXPECT_EQ(created.SystemError(), ENOENT);
    // The words name the call, the path and the system's reason.
    EXPECT_EQ(created.Words(), "cannot create " + inMissingFolder + ": " + SystemReason(ENOENT));
}

TEST(FileSystem, OnlyAFileOnADiskOpensForReading) {
    TempFolder folder;
    ASSERT_TRUE(wxFileName::Mkdir(folder / "sub"));
    File file;
    Result opened = Files().OpenForReading(file, folder / "sub");
    EXPECT_EQ(opened.FailedStep(), Step::Open);
    EXPECT_EQ(opened.SystemError(), EISDIR);
    opened = Files().OpenForReading(file, folder / "never there");
    EXPECT_EQ(opened.SystemError(), ENOENT);
    EXPECT_EQ(opened.Path(), folder / "never there");
    EXPECT_FALSE(file.IsOpened());
}

TEST(FileSystem, RenamingReplacesAnExistingFileInOneStep) {
    TempFolder folder;
    WriteFileBytes(folder / "index.tsq", {1, 2, 3});
    WriteFileBytes(folder / "index.tsq.fixed", {4, 5});
    ASSERT_TRUE(Files().Rename(folder / "index.tsq.fixed", folder / "index.tsq").Ok());
    EXPECT_EQ(ReadFileBytes(folder / "index.tsq"), (std::vector<unsigned char>{4, 5}));
    EXPECT_EQ(Files().KindOf(folder / "index.tsq.fixed").Value(), FileKind::Missing);

    const Result renamed = Files().Rename(folder / "gone", folder / "index.tsq");
    EXPECT_EQ(renamed.FailedStep(), Step::Rename);
    EXPECT_EQ(renamed.SystemError(), ENOENT);
    EXPECT_EQ(ReadFileBytes(folder / "index.tsq"), (std::vector<unsigned char>{4, 5}));
}

TEST(FileSystem, AHardLinkIsASecondNameAndRemovingItLeavesTheFile) {
    TempFolder folder;
    WriteFileBytes(folder / "index.tsq", {7, 8});
    ASSERT_TRUE(Files().HardLink(folder / "index.tsq", folder / "index.tsq.orig").Ok());
    EXPECT_EQ(ReadFileBytes(folder / "index.tsq.orig"), (std::vector<unsigned char>{7, 8}));
    EXPECT_EQ(Files().HardLink(folder / "index.tsq", folder / "index.tsq.orig").SystemError(),
              EEXIST);
    EXPECT_TRUE(Files().Remove(folder / "index.tsq.orig").Ok());
    EXPECT_EQ(Files().KindOf(folder / "index.tsq.orig").Value(), FileKind::Missing);
    EXPECT_EQ(Files().KindOf(folder / "index.tsq").Value(), FileKind::RegularFile);
    EXPECT_TRUE(Files().Remove(folder / "never there").Ok());
    ASSERT_TRUE(wxFileName::Mkdir(folder / "sub"));
    EXPECT_EQ(Files().Remove(folder / "sub").SystemError(), EISDIR); // never a folder
}

TEST(FileSystem, PathsLongerThanTheClassicLimitWork) {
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
    ASSERT_TRUE(Files().Rename(path + ".partial", path).Ok());
    File file;
    ASSERT_TRUE(Files().OpenForReading(file, path).Ok());
    EXPECT_EQ(file.Length().Value(), kAwkwardBytes.size());
    std::vector<wxString> names;
    EXPECT_TRUE(Files().ListFiles(deep, wxEmptyString, false, names).Ok());
    EXPECT_EQ(names, std::vector<wxString>{"Block-1.plx"});
    file.Close(); // on Windows a removed file that is still open keeps its folder from going
    EXPECT_TRUE(Files().Remove(path).Ok());
    // The folders go here, deepest first: not every recursive removal copes with such paths.
    for (wxString inner = deep; inner.length() > folder.Path().length();
         inner = inner.BeforeLast(wxFileName::GetPathSeparator())) {
        ASSERT_TRUE(wxFileName::Rmdir(extended + inner)) << inner;
    }
}
