#include "ui/vorlend/VorlendDlg.h"

// GTK and other desktops give dialogs no system menu: "About" is a button there.
bool VorlendDlg::AboutInSystemMenu() {
    return false;
}

void VorlendDlg::AddAboutToSystemMenu() {}
