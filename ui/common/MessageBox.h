#pragma once

#include <wx/string.h>

class wxWindow;

// Every message box and question of both programs goes through here, so that each one opens the
// same way on every platform: active, in front, and centred on its parent (or on the screen when
// it has none). Takes wxMessageBox's style flags and returns its answer (wxYES, wxNO, wxOK...).
int ShowMessageBox(const wxString& message, const wxString& caption, long style,
                   wxWindow* parent = nullptr);
