#include "ui/common/FrontWindow.h"

#include <wx/toplevel.h>

void ActivateWhenShown(wxTopLevelWindow& window) {
    window.Bind(wxEVT_SHOW, [&window](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) {
            // Windows tells of the showing before the window is visible, and would not make an
            // invisible window the foreground one: raise it once the showing is done.
            window.CallAfter([&window] { window.Raise(); });
        }
    });
}
