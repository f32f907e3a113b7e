#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;

// Lets the user tick the channels to export: one check box per entry of the channel selection,
// in ascending channel order, five to a row. OK writes every box back; Cancel, Escape and the
// close box write nothing. The dialog never adds or removes channels.
class SelectChannelDlg : public wxDialog {
public:
    explicit SelectChannelDlg(std::map<uint16_t, bool>* selection);

    // Element i belongs to the i-th entry of the selection in ascending channel order. The
    // boxes are child windows and go with the dialog.
    std::vector<wxCheckBox*> CheckBoxes;
    std::map<uint16_t, bool>* Selection; // not owned; must outlive the dialog

private:
    void OnOk(wxCommandEvent& event);
};
