// The temporary PLX file on Windows: held by the handles of its writer, so that only the files of
// killed writers count as leftovers.

#include <gtest/gtest.h>

#include <io.h>

#include <wx/file.h>
#include <wx/filename.h>

#include "TankBuilder.h"
#include "engine/conversion/PlxOutputFile.h"
#include "platform/TemporaryFileGuard.h"

TEST(TemporaryFile, OnlyFilesThatNoWriterHoldsAreRemovedAsLeftovers) {
    testkit::TempFolder tank;
    const wxString plx = tank / "Block-1.plx";
    // What a writer killed outright leaves: the name, and nobody holding it.
    const wxString killed = plx + ".partial-Dead01";
    testkit::WriteFileBytes(killed, {1, 2, 3});
    ASSERT_TRUE(wxFileName::Mkdir(plx + ".partial-Fold01"));
    testkit::WriteFileBytes(tank / "Block-2.plx.partial-Other1", {4});

    TemporaryFileGuard writing;
    int error = 0;
    const wxString live = plx + ".partial-Live01";
    const int descriptor = writing.Create(live, error);
    ASSERT_GE(descriptor, 0) << error;

    EXPECT_EQ(PlxOutputFile::RemoveLeftovers(plx), std::vector<wxString>{killed});
    EXPECT_FALSE(wxFileExists(killed));
    EXPECT_TRUE(wxFileExists(live));
    EXPECT_TRUE(wxDirExists(plx + ".partial-Fold01"));
    EXPECT_TRUE(wxFileExists(tank / "Block-2.plx.partial-Other1"));

    // Written and closed, the file is still held until it has its final name.
    ASSERT_EQ(::_write(descriptor, "abc", 3), 3);
    EXPECT_EQ(TemporaryFileGuard::FlushAndClose(descriptor), 0);
    EXPECT_TRUE(PlxOutputFile::RemoveLeftovers(plx).empty());
    EXPECT_EQ(writing.MoveTo(plx), 0);
    EXPECT_EQ(testkit::ReadFileBytes(plx), (std::vector<unsigned char>{'a', 'b', 'c'}));
    EXPECT_FALSE(wxFileExists(live));
}

TEST(TemporaryFile, ANameThatIsTakenIsReportedAsSuchAndNeverOpened) {
    testkit::TempFolder tank;
    const wxString taken = tank / "Block-1.plx.partial-Taken1";
    testkit::WriteFileBytes(taken, {9});
    TemporaryFileGuard guard;
    int error = 0;
    EXPECT_EQ(guard.Create(taken, error), -1);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(testkit::ReadFileBytes(taken), std::vector<unsigned char>{9});
}

TEST(TemporaryFile, AGuardRemovesItsFileUnlessItWasMoved) {
    testkit::TempFolder tank;
    const wxString path = tank / "Block-1.plx.partial-Gone01";
    {
        TemporaryFileGuard guard;
        int error = 0;
        const int descriptor = guard.Create(path, error);
        ASSERT_GE(descriptor, 0) << error;
        EXPECT_TRUE(wxFileExists(path));
        ::_close(descriptor);
    }
    EXPECT_FALSE(wxFileExists(path));
}
