// Where the desktop programs keep what they remember: the XDG configuration folder, found by the
// toolkit, in the same place as ever.
#include <gtest/gtest.h>

#include <optional>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "tests/support/TankBuilder.h"
#include "ui/common/ProgramConfig.h"

namespace {

// Sets an environment variable, or unsets it, until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const wxString& name, const std::optional<wxString>& value) : m_name(name) {
        wxString previous;
        if (wxGetEnv(name, &previous)) {
            m_previous = previous;
        }
        value ? wxSetEnv(name, *value) : wxUnsetEnv(name);
    }
    ~ScopedEnv() { m_previous ? wxSetEnv(m_name, *m_previous) : wxUnsetEnv(m_name); }

private:
    wxString m_name;
    std::optional<wxString> m_previous;
};

TEST(ProgramConfig, TheFileIsInTheXdgConfigFolderOrInDotConfig) {
    testkit::TempFolder home;
    const ScopedEnv homeEnv("HOME", home.Path());
    const struct {
        const char* What;
        std::optional<wxString> XdgConfigHome;
        wxString Expected;
    } cases[] = {
        {"set", home / "settings", home / "settings/Vorlend.conf"},
        {"not set", std::nullopt, home / ".config/Vorlend.conf"},
        {"empty", wxString(), home / ".config/Vorlend.conf"},
        {"relative, which the XDG rules ignore", wxString("settings"),
         home / ".config/Vorlend.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.XdgConfigHome);
        EXPECT_EQ(ProgramConfigPath("Vorlend"), c.Expected);
    }
}

TEST(ProgramConfig, WhatIsWrittenLandsInThatFileAndOtherFoldersStayAsTheyWere) {
    testkit::TempFolder home;
    const ScopedEnv homeEnv("HOME", home.Path());
    const ScopedEnv xdg("XDG_CONFIG_HOME", home / "nested/config");
    const wxStandardPaths::FileLayout layout = wxStandardPaths::Get().GetFileLayout();
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    {
        const auto config = OpenProgramConfig("Brindle");
        config->Write("/LastFolder", "/data/tanks");
        config->Flush();
    }
    EXPECT_TRUE(wxFileName::FileExists(home / "nested/config/Brindle.conf"));
    EXPECT_EQ(OpenProgramConfig("Brindle")->Read("/LastFolder", wxString()), "/data/tanks");
    EXPECT_EQ(wxStandardPaths::Get().GetFileLayout(), layout);
    EXPECT_EQ(wxStandardPaths::Get().GetDocumentsDir(), documents);
}

} // namespace
