// The options dialog's Windows forms: "About Vorlend..." in the window's system menu, and the
// remembered folder in the registry.

#include <string>

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/msw/registry.h>
#include <wx/msw/wrapwin.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "GuiTesting.h"
#include "TankBuilder.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/VorlendDlg.h"

namespace {

class OptionsDialogOnWindows : public testing::Test {
protected:
    OptionsDialogOnWindows() { dialog.InitDialog(); }

    HWND Window() { return static_cast<HWND>(dialog.GetHWND()); }

    testkit::TempFolder tank;
    ConversionSettings settings;
    VorlendDlg dialog{&settings, nullptr};
};

TEST_F(OptionsDialogOnWindows, TheSystemMenuEndsWithASeparatorAndTheAboutEntry) {
    EXPECT_TRUE(VorlendDlg::AboutInSystemMenu());
    HMENU menu = ::GetSystemMenu(Window(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(wxID_ABOUT));
    EXPECT_EQ(::GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    wchar_t label[64] = {};
    ::GetMenuStringW(menu, wxID_ABOUT, label, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(label), L"About Vorlend...");
}

TEST_F(OptionsDialogOnWindows, TheEntrysCommandShowsTheAboutBox) {
    // As the system menu sends it: posted to the dialog, then through a running message loop
    // (the dialog's modal one in the program).
    wxTEST_DIALOG(
        {
            wxGUIEventLoop loop;
            wxEventLoopActivator running(&loop);
            ::PostMessageW(Window(), WM_SYSCOMMAND, wxID_ABOUT, 0);
            wxYield();
        },
        wxExpectDismissableModal<wxGenericAboutDialog>(wxID_OK));
}

TEST_F(OptionsDialogOnWindows, OtherSystemCommandsAreLeftToTheSystem) {
    MSG message{};
    message.hwnd = Window();
    message.message = WM_SYSCOMMAND;
    message.wParam = SC_KEYMENU;
    EXPECT_FALSE(dialog.MSWTranslateMessage(&message));
}

// The user's key Software\Vorlend, put back as it was after each test.
class RegistryFolder : public OptionsDialogOnWindows {
protected:
    RegistryFolder() : m_hadValue(m_key.Exists() && m_key.HasValue(kName)) {
        if (m_hadValue) {
            m_key.QueryValue(kName, m_previous);
        }
        if (m_key.Exists()) {
            m_key.DeleteValue(kName);
        }
    }
    ~RegistryFolder() override {
        if (m_hadValue) {
            m_key.Create();
            m_key.SetValue(kName, m_previous);
        } else if (m_key.Exists() && m_key.HasValue(kName)) {
            m_key.DeleteValue(kName);
        }
    }

    wxString Stored() {
        wxRegKey key(wxRegKey::HKCU, "Software\\Vorlend");
        wxString value = "<none>";
        if (key.Exists() && key.HasValue(kName)) {
            key.QueryValue(kName, value);
        }
        return value;
    }

    static constexpr const char* kName = "TTANK_BLOCK";

private:
    wxRegKey m_key{wxRegKey::HKCU, "Software\\Vorlend"};
    bool m_hadValue;
    wxString m_previous;
};

TEST_F(RegistryFolder, TheChosenFolderIsKeptUnderSoftwareVorlendAndStartsTheNextChooser) {
    // A folder name that looks like a variable is stored and read back as it is.
    const wxString block =
        vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block %USERPROFILE%");
    wxWindow* browse = dialog.FindWindow("ID_BUTTON1");
    wxTEST_DIALOG(vorlend_gui::Click(browse), wxExpectModal<wxDirDialog>(block, wxID_OK));
    EXPECT_EQ(dialog.BlockPathText->GetValue(), block);
    EXPECT_EQ(Stored(), block);

    wxString start;
    wxTEST_DIALOG(vorlend_gui::Click(browse),
                  wxExpectModal<wxDirDialog>(wxString(), wxID_CANCEL, [&](wxDirDialog& chooser) {
                      start = chooser.GetPath();
                  }));
    EXPECT_EQ(start, block);
    EXPECT_EQ(Stored(), block);
}

TEST_F(RegistryFolder, TheFirstChooserOpensInTheDocumentsFolder) {
    wxString start;
    wxTEST_DIALOG(vorlend_gui::Click(dialog.FindWindow("ID_BUTTON1")),
                  wxExpectModal<wxDirDialog>(wxString(), wxID_CANCEL, [&](wxDirDialog& chooser) {
                      start = chooser.GetPath();
                  }));
    EXPECT_EQ(start, wxStandardPaths::Get().GetDocumentsDir());
}

// The dialog's place under Software\Vorlend\OptionsDialog, which each test starts without.
class RegistryPlace : public OptionsDialogOnWindows {
protected:
    RegistryPlace() { DeletePlace(); }
    ~RegistryPlace() override { DeletePlace(); }

    static void DeletePlace() {
        wxRegKey key(wxRegKey::HKCU, "Software\\Vorlend\\OptionsDialog");
        if (key.Exists()) {
            key.DeleteSelf();
        }
    }
};

TEST_F(RegistryPlace, SizeAndPlaceAreKeptForTheNextDialog) {
    dialog.Show();
    dialog.SetSize(
        wxRect(120, 90, dialog.GetSize().GetWidth() + 250, dialog.GetSize().GetHeight()));
    wxYield();
    const wxRect left = dialog.GetRect();
    dialog.Hide();
    EXPECT_TRUE(wxRegKey(wxRegKey::HKCU, "Software\\Vorlend\\OptionsDialog").Exists());

    ConversionSettings again;
    VorlendDlg next(&again, nullptr);
    EXPECT_EQ(next.GetRect(), left);
}

TEST_F(RegistryFolder, ATypedPathIsNeverRemembered) {
    dialog.BlockPathText->SetValue(
        vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    EXPECT_EQ(Stored(), "<none>");
}

} // namespace
