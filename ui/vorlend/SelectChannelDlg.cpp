#include "ui/vorlend/SelectChannelDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "ui/common/MondrianIcon.h"

SelectChannelDlg::SelectChannelDlg(std::map<uint16_t, bool>* selection) : Selection(selection) {
    CheckBoxes.reserve(Selection->size());
    Create(nullptr, wxID_ANY, _("Choose channels to export"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, "id");
    SetIcon(MondrianIcon());

    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridSizer(0, 5, 5, 5);

    for (const auto& [channel, selected] : *Selection) {
        auto* channelBox = new wxCheckBox(this, wxID_ANY, wxString::Format(_("Ch %2d"), channel),
                                          wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                          wxString::Format("ID_CHECKBOX%d", channel));
        CheckBoxes.push_back(channelBox);
        channelBox->SetValue(selected);
        grid->Add(channelBox, 0, wxALIGN_CENTER | wxALL, 5);
    }
    topSizer->Add(grid, 0, wxALIGN_CENTER | wxALL, 10);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    auto* allButton = new wxButton(this, wxID_ANY, _("All"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "ID_BUTTON_ALL");
    buttonRow->Add(allButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* noneButton = new wxButton(this, wxID_ANY, _("None"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "ID_BUTTON_NONE");
    buttonRow->Add(noneButton, 0, wxALIGN_CENTER_VERTICAL, 0);
    buttonRow->AddStretchSpacer(1);
    auto* okButton = new wxButton(this, wxID_OK, _("Ok"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON1");
    // Enter presses Ok wherever the focus is, but on another button; without a default button
    // it did nothing on a check box.
    okButton->SetDefault();
    buttonRow->Add(okButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    auto* cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    buttonRow->Add(cancelButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    topSizer->Add(buttonRow, 1, wxEXPAND | wxALL, 10);

    SetSizer(topSizer);
    ScrollGridIfTooTall(topSizer, grid);
    topSizer->Fit(this);
    topSizer->SetSizeHints(this);

    Bind(wxEVT_BUTTON, &SelectChannelDlg::OnOk, this, wxID_OK);
    allButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TickEveryBox(true); });
    noneButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TickEveryBox(false); });
}

void SelectChannelDlg::ScrollGridIfTooTall(wxSizer* topSizer, wxGridSizer* grid) {
    // A dialog that would reach the display's edge keeps clear of it by a tenth of the display.
    const wxRect displayArea = wxDisplay(this).GetClientArea();
    const int roomForDialog =
        WindowToClientSize(displayArea.GetSize()).y - displayArea.GetHeight() / 10;
    const int excess = topSizer->GetMinSize().y - roomForDialog;
    if (excess <= 0 || CheckBoxes.empty()) {
        return;
    }

    // The boxes were made on the dialog because only the laid-out grid tells how tall it is;
    // they move into the scrolling window in their order, which keeps the keyboard order.
    // The window is made hidden and shown once the boxes are in: boxes moved into a window
    // already shown would, with GTK, only be shown at the next idle time.
    auto* scroller = new wxScrolledWindow;
    scroller->Hide();
    scroller->Create(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL);
    topSizer->Detach(grid);
    for (wxCheckBox* box : CheckBoxes) {
        box->Reparent(scroller);
    }
    scroller->SetSizer(grid);
    scroller->Show();

    // One scroll step is one row of boxes with the gap under it, and the window shows whole
    // steps only, so the last row scrolls up to the window's bottom and no further.
    const wxSize gridSize = grid->GetMinSize();
    const int rowPitch = (gridSize.y + grid->GetVGap()) / grid->GetEffectiveRowsCount();
    const int visibleRows = std::max(1, (gridSize.y - excess) / rowPitch);
    scroller->SetScrollRate(0, rowPitch);
    scroller->SetMinSize(wxSize(gridSize.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scroller),
                                visibleRows * rowPitch));
    topSizer->Insert(0, scroller, 0, wxALIGN_CENTER | wxALL, 10);
}

void SelectChannelDlg::TickEveryBox(bool ticked) {
    for (wxCheckBox* box : CheckBoxes) {
        box->SetValue(ticked);
    }
}

void SelectChannelDlg::OnOk(wxCommandEvent&) {
    // Box i stands for entry i; should the selection have changed meanwhile, only the entries
    // that have a box are written.
    size_t i = 0;
    for (auto& entry : *Selection) {
        if (i == CheckBoxes.size()) {
            break;
        }
        entry.second = CheckBoxes[i++]->GetValue();
    }
    EndModal(wxID_OK);
}
