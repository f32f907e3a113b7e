#include "ui/vorlend/VorlendDlg.h"

#include <wx/intl.h>
#include <wx/msw/wrapwin.h>

bool VorlendDlg::AboutInSystemMenu() {
    return true;
}

void VorlendDlg::AddAboutToSystemMenu() {
    const HWND window = static_cast<HWND>(GetHWND());
    HMENU menu = ::GetSystemMenu(window, FALSE);
    if (!menu) {
        return;
    }
    const wxString label = _("About Vorlend...");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, wxID_ABOUT, label.wc_str());
    ::DrawMenuBar(window);
}

bool VorlendDlg::MSWTranslateMessage(WXMSG* message) {
    // The system menu posts the entry's command to the dialog; it passes here before the
    // system's own handling, which would take it for one of its commands.
    if (message->message == WM_SYSCOMMAND && message->wParam == wxID_ABOUT) {
        ShowAbout();
        return true;
    }
    return wxDialog::MSWTranslateMessage(message);
}
