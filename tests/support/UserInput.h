#pragma once

// Input as the user makes it: through the window system (XTest on X11, SendInput on Windows),
// so that it takes the way real keys and clicks take, through whichever window holds the
// keyboard and through a modal window's grab. Events the toolkit only dispatches in-process
// would miss every fault of that way.

#include <functional>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace testkit {

// Handles the program's events until the condition holds; gives up, false, after a bound far
// beyond what the window system takes (a window mapped, a focus change, a key delivered).
inline bool HandleEventsUntil(const std::function<bool()>& condition) {
    for (int round = 0; round < 300; ++round) {
        if (condition()) {
            return true;
        }
        wxYield();
        wxMilliSleep(10);
    }
    return condition();
}

// While it lives, runs `inside` in the modal loop of each dialog of that name that is shown
// modally, the moment the loop starts, with the dialog as the user sees it then.
class InsideModal : public wxModalDialogHook {
public:
    InsideModal(const wxString& name, std::function<void(wxDialog&)> inside)
        : m_name(name), m_inside(std::move(inside)) {
        Register();
    }
    ~InsideModal() override { Unregister(); }

    int Times = 0; // how many such dialogs were shown

protected:
    int Enter(wxDialog* dialog) override {
        if (dialog->GetName() == m_name) {
            ++Times;
            dialog->CallAfter([this, dialog] { m_inside(*dialog); });
        }
        return wxID_NONE; // the dialog runs as it would for the user
    }
    void Exit(wxDialog*) override {}

private:
    wxString m_name;
    std::function<void(wxDialog&)> m_inside;
};

// The top-level window of that name that is on screen, or null.
inline wxTopLevelWindow* ShownWindowNamed(const wxString& name) {
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetName() == name && window->IsShown()) {
            return static_cast<wxTopLevelWindow*>(window);
        }
    }
    return nullptr;
}

// True when the keyboard focus is on the window or inside it.
inline bool HasKeyboardIn(const wxWindow& window) {
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == &window;
}

// A key pressed and let go on the keyboard.
inline void PressKey(int keyCode) {
    wxUIActionSimulator hand;
    hand.Char(keyCode);
    wxYield();
}

// A left click in the middle of the window.
inline void ClickOn(const wxWindow& window) {
    wxUIActionSimulator hand;
    const wxRect area = window.GetScreenRect();
    hand.MouseMove(area.GetPosition() + area.GetSize() / 2);
    hand.MouseClick();
    wxYield();
}

} // namespace testkit
