#pragma once

class wxAboutDialogInfo;
class wxWindow;

// Shows the About box modally over the window it was asked from, centred on it, and returns
// when the user has closed it (its button, its close box or Escape). Only the About box
// closes: the window under it stays as it was.
//
// The toolkit's own wxAboutBox is not used: on GTK it opens a window that is neither modal nor
// owned by the options dialog, so while the options dialog's modal loop holds the input, the
// About box opens behind it, takes no clicks, and its keys go to the options dialog (Escape
// there cancelled Vorlend).
void ShowAboutBox(const wxAboutDialogInfo& info, wxWindow* over);
