#include "ui/common/ProgressDialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/common/MondrianIcon.h"
#include "ui/common/ScreenRefresh.h"

namespace {
// The gauges keep their width; the height is the theme's, so the bar is never clipped.
const wxSize kGaugeSize(300, -1);

// The drivers and engines change the window from inside a batch that runs outside the event
// loop, where no native control repaints by itself (GTK's do not). Each change therefore puts
// the window up to date on screen before the work goes on.
class ProgressLabel : public wxStaticText {
public:
    explicit ProgressLabel(wxWindow* parent)
        : wxStaticText(parent, wxID_ANY, "Label", wxDefaultPosition, wxDefaultSize, 0, "wxID_ANY") {
    }

    void SetLabel(const wxString& label) override {
        wxStaticText::SetLabel(label);
        ShowOnScreenNow(*GetParent());
    }
};

class ProgressGauge : public wxGauge {
public:
    explicit ProgressGauge(wxWindow* parent)
        : wxGauge(parent, wxID_ANY, 100, wxDefaultPosition, kGaugeSize, 0, wxDefaultValidator,
                  "wxID_ANY") {}

    void SetValue(int value) override {
        wxGauge::SetValue(value);
        ShowOnScreenNow(*GetParent());
    }

    void SetRange(int range) override {
        wxGauge::SetRange(range);
        ShowOnScreenNow(*GetParent());
    }
};
} // namespace

ProgressDialog::ProgressDialog(const wxString& title)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "wxID_ANY") {
    ByteTotal = 1;
    LastPercent = 0;

    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // The labels span the window; the gauges keep their fixed width and sit in the middle.
    BatchLabel = new ProgressLabel(this);
    sizer->Add(BatchLabel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    BatchGauge = new ProgressGauge(this);
    sizer->Add(BatchGauge, 0, wxALIGN_CENTER | wxALL, 10);

    ItemLabel = new ProgressLabel(this);
    sizer->Add(ItemLabel, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    FileGauge = new ProgressGauge(this);
    sizer->Add(FileGauge, 0, wxALIGN_CENTER | wxALL, 10);

    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    SetIcon(MondrianIcon());

    // A batch cannot be cancelled: closing the window would only hide how far it has got.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto()) {
            event.Veto();
        } else {
            event.Skip();
        }
    });
}

bool ProgressDialog::Show(bool show) {
    const bool changed = wxDialog::Show(show);
    // The first picture of the window, before the first item's work starts.
    ShowOnScreenNow(*this);
    return changed;
}

void ProgressDialog::ShowFilePercent(int32_t percent) {
    FileGauge->SetValue(percent);
}
