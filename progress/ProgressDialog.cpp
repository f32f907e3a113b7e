#include "ProgressDialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "MondrianIcon.h"

namespace {
// The gauges keep their width; the height is the theme's, so the bar is never clipped.
const wxSize kGaugeSize(300, -1);
} // namespace

ProgressDialog::ProgressDialog(const wxString& title)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "wxID_ANY") {
    ByteTotal = 1;
    LastPercent = 0;

    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // The labels span the window; the gauges keep their fixed width and sit in the middle.
    BatchLabel =
        new wxStaticText(this, wxID_ANY, "Label", wxDefaultPosition, wxDefaultSize, 0, "wxID_ANY");
    sizer->Add(BatchLabel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    BatchGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, kGaugeSize, 0,
                             wxDefaultValidator, "wxID_ANY");
    sizer->Add(BatchGauge, 0, wxALIGN_CENTER | wxALL, 10);

    ItemLabel =
        new wxStaticText(this, wxID_ANY, "Label", wxDefaultPosition, wxDefaultSize, 0, "wxID_ANY");
    sizer->Add(ItemLabel, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    FileGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, kGaugeSize, 0,
                            wxDefaultValidator, "wxID_ANY");
    sizer->Add(FileGauge, 0, wxALIGN_CENTER | wxALL, 10);

    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    SetIcon(MondrianIcon());
}

void ProgressDialog::ShowFilePercent(int32_t percent) {
    FileGauge->SetValue(percent);
}
