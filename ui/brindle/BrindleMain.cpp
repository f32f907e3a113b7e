#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "ui/brindle/BrindleApp.h"

wxIMPLEMENT_APP_NO_MAIN(BrindleApp);

// Brindle's checks are never reported to the user, in any build, and the toolkit logs
// informational messages as in a release build; both hold before the toolkit starts.
int main(int argc, char** argv) {
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
