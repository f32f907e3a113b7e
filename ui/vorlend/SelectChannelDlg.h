#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;
class wxGridSizer;
class wxSizer;

// Lets the user tick the channels to export: one check box per entry of the channel selection,
// in ascending channel order, five to a row. "All" and "None" tick or clear every box. OK (or
// Enter, wherever the focus is but on another button) writes every box back; Cancel, Escape
// and the close box write nothing. The dialog never adds or removes channels. A grid too tall
// for the display scrolls in a window of its own, so the buttons stay on screen.
class SelectChannelDlg : public wxDialog {
public:
    explicit SelectChannelDlg(std::map<uint16_t, bool>* selection);

    // Element i belongs to the i-th entry of the selection in ascending channel order. The
    // boxes are windows inside the dialog and go with it.
    std::vector<wxCheckBox*> CheckBoxes;
    std::map<uint16_t, bool>* Selection; // not owned; must outlive the dialog

private:
    // Moves the grid of boxes into a vertically scrolling window when the dialog would not
    // fit on its display; a grid that fits stays where it is.
    void ScrollGridIfTooTall(wxSizer* topSizer, wxGridSizer* grid);
    void TickEveryBox(bool ticked);
    void OnOk(wxCommandEvent& event);
};
