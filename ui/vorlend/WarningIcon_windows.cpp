#include "ui/vorlend/WarningIcon.h"

#include <wx/icon.h>
#include <wx/msw/wrapwin.h>

// The sign a message box of the system shows: the toolkit's stock art asks the shell for it, and
// where the shell has no such stock icon (Wine) gives a page instead.
wxBitmap WarningIcon() {
    wxIcon icon;
    icon.CreateFromHICON(::LoadIcon(nullptr, IDI_WARNING));
    return wxBitmap(icon);
}
