// The About box as the user meets it: asked for while the options dialog runs modally, as it
// does in the program, and closed with real keys and clicks.

#include <cstdlib>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "UserInput.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/VorlendDlg.h"

using testkit::HandleEventsUntil;
using testkit::HasKeyboardIn;

namespace {

// Every text the window shows, one after the other.
wxString ShownTexts(const wxWindow& window) {
    wxString texts;
    for (const wxWindow* child : window.GetChildren()) {
        if (dynamic_cast<const wxStaticText*>(child)) {
            texts << child->GetLabel() << '\n';
        }
    }
    return texts;
}

// The user asks for the About box the way the platform offers it: the button at the left of
// the options dialog's button row, or the system menu's entry (whose command runs ShowAbout,
// OptionsDialogTest_windows.cpp).
void AskForAbout(VorlendDlg& options) {
    if (VorlendDlg::AboutInSystemMenu()) {
        options.ShowAbout();
    } else {
        testkit::ClickOn(*options.FindWindow(wxID_ABOUT));
    }
}

struct WayToClose {
    const char* Name;
    std::function<void(wxDialog& about)> Close;
};

void PrintTo(const WayToClose& way, std::ostream* out) {
    *out << way.Name;
}

class AboutBox : public testing::TestWithParam<WayToClose> {};

// Checks the About box the user sees, then closes it the test's way; returns with it closed.
void CheckAndClose(const VorlendDlg& options, wxDialog& about, const WayToClose& way) {
    EXPECT_TRUE(HandleEventsUntil([&] { return about.IsActive() && HasKeyboardIn(about); }))
        << "the About box does not have the keyboard";
    EXPECT_TRUE(about.IsModal());
    EXPECT_EQ(about.GetParent(), &options); // owned by it, so in front of it
    const wxRect aboutArea = about.GetScreenRect();
    const wxRect optionsArea = options.GetScreenRect();
    const wxPoint offCentre = aboutArea.GetPosition() + aboutArea.GetSize() / 2 -
                              optionsArea.GetPosition() - optionsArea.GetSize() / 2;
    EXPECT_LE(std::abs(offCentre.x), 1) << "not centred on the options dialog";
    EXPECT_LE(std::abs(offCentre.y), 1) << "not centred on the options dialog";
    EXPECT_TRUE(ShownTexts(about).Contains("Vorlend " PROJECT_VERSION_TEXT)) << ShownTexts(about);

    way.Close(about);
    if (!HandleEventsUntil([&] { return !about.IsShown(); })) {
        ADD_FAILURE() << "the About box stayed open";
        about.EndModal(wxID_ABORT);
    }
}

TEST_P(AboutBox, OpensInFrontOfTheOptionsDialogAndClosesAloneTheUsersWay) {
    ConversionSettings settings;
    VorlendDlg options(&settings, nullptr);
    const wxString typed = "/a folder the user is typing";

    options.CallAfter([&] {
        options.Raise(); // as a window manager gives a new window the keyboard
        HandleEventsUntil([&] { return options.IsActive(); });
        options.BlockPathText->SetValue(typed);
        testkit::InsideModal inAbout(
            "aboutBox", [&](wxDialog& about) { CheckAndClose(options, about, GetParam()); });
        AskForAbout(options);
        EXPECT_EQ(inAbout.Times, 1);

        EXPECT_TRUE(options.IsShown());
        EXPECT_TRUE(options.IsModal());
        EXPECT_EQ(options.BlockPathText->GetValue(), typed);
        options.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(options.ShowModal(), wxID_ABORT) << "the options dialog closed with the About box";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutBox,
    testing::Values(
        WayToClose{"EscapeKey", [](wxDialog&) { testkit::PressKey(WXK_ESCAPE); }},
        WayToClose{"ItsButton",
                   [](wxDialog& about) { testkit::ClickOn(*about.FindWindow(wxID_OK)); }},
        // The window manager's close box asks the window to close (there is none under Xvfb).
        WayToClose{"CloseBox", [](wxDialog& about) { about.Close(); }}),
    [](const testing::TestParamInfo<WayToClose>& way) { return way.param.Name; });

} // namespace
