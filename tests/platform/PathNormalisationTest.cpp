#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <wx/filefn.h>
#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "platform/PathNormalisation.h"

using testkit::TempFolder;

namespace {
struct TypedPath {
    const char* typed; // relative to the test's tank folder
    const char* named; // the same, normalised
};
} // namespace

TEST(PathNormalisation, GivesTheFullPathOfWhatATypedPathNames) {
    SKIP_ON_WINDOWS("paths there follow Windows' rules (PathNormalisationTest_windows.cpp)");
#ifndef _WIN32
    TempFolder tank;
    ASSERT_TRUE(wxFileName::Mkdir(tank / "Block-1", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(tank / "real/inner", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_EQ(symlink((tank / "real/inner").fn_str(), (tank / "link").fn_str()), 0);
    ASSERT_TRUE(wxFileName::Mkdir(tank / "~", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));

    const TypedPath cases[] = {
        {"/Block-1", "/Block-1"},
        {"/Block-1/", "/Block-1"},
        {"/Block-1/.", "/Block-1"},
        {"/Block-1//", "/Block-1"},
        {"//Block-1///./", "/Block-1"},
        {"/Block-1/../Block-1", "/Block-1"},
        // ".." after a link leaves the link's target, as the system does.
        {"/link/../inner", "/real/inner"},
        {"/link/..", "/real"},
        // Nothing on disk: the lexical parent.
        {"/missing/../Block-1", "/Block-1"},
        // Never expanded.
        {"/~/Block-1", "/~/Block-1"},
        {"/$HOME", "/$HOME"},
    };
    const wxString base = NormalisePath(tank.Path());
    for (const TypedPath& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(NormalisePath(tank.Path() + c.typed), base + c.named);
    }
#endif
}

TEST(PathNormalisation, RelativePathsStartAtTheCurrentFolderAndTheRootStays) {
    SKIP_ON_WINDOWS("paths there follow Windows' rules (PathNormalisationTest_windows.cpp)");
#ifndef _WIN32
    TempFolder tank;
    ASSERT_TRUE(wxFileName::Mkdir(tank / "Block-1", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString before = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(tank / "Block-1"));
    const wxString here = NormalisePath(".");
    const wxString parent = NormalisePath("..");
    const wxString sibling = NormalisePath("../Block-1/");
    wxSetWorkingDirectory(before);

    EXPECT_EQ(here.AfterLast('/'), "Block-1");
    EXPECT_EQ(sibling, here);
    EXPECT_EQ(parent + "/Block-1", here);
    EXPECT_EQ(NormalisePath("/"), "/");
    EXPECT_EQ(NormalisePath("/.."), "/");
    EXPECT_EQ(NormalisePath(""), "");
#endif
}
