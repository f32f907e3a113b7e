/*
 * Builds a modal dialog with one check box per entry of the caller's channel map, and copies the
 * boxes' states back into the map when OK is pressed. The constructor fills CheckBoxes in the
 * map's iteration order, and OnOk relies on that order to pair box i with entry i.
 */
#include "SelectChannelDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "MondrianIcon.h"

SelectChannelDlg::SelectChannelDlg(std::map<uint16_t, bool>* selection) : Selection(selection) {
    CheckBoxes.reserve(Selection->size());
    Create(nullptr, wxID_ANY, _("Choose channels to export"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, "id");
    SetIcon(MondrianIcon());

    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    // Zero rows with five columns lets the grid add rows as needed, with 5-pixel gaps between the
    // cells.
    auto* grid = new wxGridSizer(0, 5, 5, 5);

    for (const auto& [channel, selected] : *Selection) {
        // %2d pads channels below 10 with a space.
        auto* box = new wxCheckBox(this, wxID_ANY, wxString::Format(_("Ch %2d"), channel),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                   wxString::Format("ID_CHECKBOX%d", channel));
        CheckBoxes.push_back(box);
        box->SetValue(selected);
        grid->Add(box, 0, wxALIGN_CENTER | wxALL, 5);
    }
    topSizer->Add(grid, 0, wxALIGN_CENTER | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, _("Ok"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON1");
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON2");
    buttons->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    topSizer->Add(buttons, 1, wxALIGN_RIGHT | wxALL, 10);

    SetSizer(topSizer);
    topSizer->Fit(this);
    topSizer->SetSizeHints(this);

    // Only OK is connected. The dialog's default handling of wxID_CANCEL ends it without touching
    // the map.
    Connect(wxID_OK, wxEVT_BUTTON, wxCommandEventHandler(SelectChannelDlg::OnOk));
}

void SelectChannelDlg::OnOk(wxCommandEvent&) {
    // Box i stands for entry i; should the selection have changed meanwhile, only the entries
    // that have a box are written.
    size_t i = 0;
    for (auto& entry : *Selection) {
        // Stops at the last box so the index never runs past CheckBoxes when the map has gained
        // entries.
        if (i == CheckBoxes.size()) {
            break;
        }
        entry.second = CheckBoxes[i++]->GetValue();
    }
    EndModal(wxID_OK);
}
