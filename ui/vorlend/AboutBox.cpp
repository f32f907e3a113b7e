#include "ui/vorlend/AboutBox.h"

#include <wx/aboutdlg.h>
#include <wx/generic/aboutdlgg.h>

#include "ui/common/FrontWindow.h"

void ShowAboutBox(const wxAboutDialogInfo& info, wxWindow* over) {
    // The toolkit's own dialog, made modal and owned by the window under it: it opens in front
    // of that window and takes the input until it is closed.
    wxGenericAboutDialog box(info, over);
    box.SetName("aboutBox");
    box.CentreOnParent();
    ActivateWhenShown(box);
    box.ShowModal();
}
