#pragma once

#include <wx/string.h>

class wxWindow;

// A check box under a message, such as "Do the same for the other blocks of this batch": the
// box shows it with Ticked's state and leaves the user's choice there when it closes.
struct MessageBoxCheckBox {
    wxString Label;
    bool Ticked = false;
};

// Every message box and question of both programs goes through here, so that each one opens the
// same way on every platform: active, in front, centred on its parent (or on the screen when it
// has none), its text wrapped to a width that leaves the box well inside the screen. Takes
// wxMessageBox's style flags and returns its answer (wxYES, wxNO, wxOK, wxCANCEL). Escape and the
// close box answer Cancel, or No where there is no Cancel button, or OK where OK is the only
// button.
//
// Tests answer the box with wxTEST_DIALOG as they would wxMessageBox's: wxExpectModal
// <wxMessageDialog>, or <wxRichMessageDialog> for a box with a check box, whose answer may
// tick it with ShowCheckBox.
int ShowMessageBox(const wxString& message, const wxString& caption, long style,
                   wxWindow* parent = nullptr, MessageBoxCheckBox* checkBox = nullptr);
