#include "ui/common/MessageBox.h"

#include <wx/msgdlg.h>

int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
    return wxMessageBox(message, caption, style | wxCENTRE, parent);
}
