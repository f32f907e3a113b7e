// Typed paths on Windows: the system's own rules, both separators, drives and shares.

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "TankBuilder.h"
#include "platform/PathNormalisation.h"

TEST(PathNormalisation, FollowsTheRulesOfWindowsWithEitherSeparator) {
    struct Case {
        const char* Typed;
        const char* Named;
    };
    const Case cases[] = {
        {"C:\\data\\Rat1\\Block-1", "C:\\data\\Rat1\\Block-1"},
        {"C:\\data\\Rat1\\Block-1\\", "C:\\data\\Rat1\\Block-1"},
        {"C:/data/Rat1/Block-1/", "C:\\data\\Rat1\\Block-1"},
        {"C:\\data/Rat1\\\\.\\Block-1", "C:\\data\\Rat1\\Block-1"},
        {"C:\\data\\Rat1\\..\\Rat2\\Block-1", "C:\\data\\Rat2\\Block-1"},
        {"\\\\server\\share\\Rat 1\\Block 1\\", "\\\\server\\share\\Rat 1\\Block 1"},
        {"C:\\", "C:\\"},
        {"C:\\..", "C:\\"},
        // Never expanded.
        {"C:\\data\\~\\$HOME\\%USERPROFILE%", "C:\\data\\~\\$HOME\\%USERPROFILE%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalisePath(c.Typed), c.Named) << c.Typed;
    }
    EXPECT_EQ(NormalisePath(""), "");
}

TEST(PathNormalisation, RelativePathsStartAtTheCurrentFolder) {
    testkit::TempFolder tank;
    ASSERT_TRUE(wxFileName::Mkdir(tank / "Block-1"));
    const wxString before = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(tank / "Block-1"));
    const wxString here = NormalisePath(".");
    const wxString sibling = NormalisePath("..\\Block-1\\");
    const wxString forward = NormalisePath("../Block-1");
    wxSetWorkingDirectory(before);

    EXPECT_EQ(here.AfterLast('\\'), "Block-1");
    EXPECT_EQ(sibling, here);
    EXPECT_EQ(forward, here);
}
