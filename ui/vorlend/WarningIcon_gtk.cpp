#include "ui/vorlend/WarningIcon.h"

#include <wx/artprov.h>

wxBitmap WarningIcon() {
    return wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX);
}
