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

// A line of text, blank until the driver has something to say: a placeholder would show in the
// window before the first item, and behind a question asked before it. It keeps the room it was
// given, blank or not: nothing is laid out anew while a batch runs (Windows would not repaint a
// text the layout had moved).
class ProgressLabel : public wxStaticText {
public:
    // `room`: a text as wide as the widest the line will show, or empty for any width.
    explicit ProgressLabel(wxWindow* parent, const wxString& room = wxEmptyString, long style = 0)
        : wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       style | wxST_NO_AUTORESIZE, "wxID_ANY") {
        SetMinSize(wxSize(room.empty() ? -1 : GetTextExtent(room).x, GetCharHeight()));
    }

    void SetLabel(const wxString& label) override {
        if (Change(label)) {
            ShowOnScreenNow(*GetParent());
        }
    }

    // Changes the text without bringing the rest of the window on screen up to date: for one of
    // several changes that must appear together. False when the text was that already.
    bool Change(const wxString& label) {
        if (label == GetLabel()) {
            return false;
        }
        wxStaticText::SetLabel(label);
#ifdef __WXMSW__
        // A static text that was blank when the window was first drawn gets no paint of its own
        // from the toolkit's yield (seen under Wine): it is painted here, its room being fixed,
        // so nothing is painted before a layout.
        Update();
#endif
        return true;
    }
};

class ProgressGauge : public wxGauge {
public:
    explicit ProgressGauge(wxWindow* parent)
        : wxGauge(parent, wxID_ANY, 100, wxDefaultPosition, kGaugeSize, 0, wxDefaultValidator,
                  "wxID_ANY") {}

    void SetValue(int value) override {
        if (value == GetValue()) {
            return;
        }
        wxGauge::SetValue(value);
        ShowOnScreenNow(*GetParent());
    }

    void SetRange(int range) override {
        wxGauge::SetRange(range);
        ShowOnScreenNow(*GetParent());
    }
};
} // namespace

ProgressDialog::ProgressDialog(const wxString& title, const Clock& clock)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "wxID_ANY"),
      m_batch(clock) {
    ByteTotal = 1;
    LastPercent = 0;

    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // The labels span the window; the gauges keep their fixed width and sit in the middle. The
    // time left stands at the right end of the batch's line.
    auto* batchLine = new wxBoxSizer(wxHORIZONTAL);
    BatchLabel = new ProgressLabel(this, "File 000 out of 000");
    batchLine->Add(BatchLabel, 1, wxALIGN_CENTER_VERTICAL);
    TimeLeftLabel = new ProgressLabel(this, "about 9 hours 50 minutes left", wxALIGN_RIGHT);
    batchLine->Add(TimeLeftLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    sizer->Add(batchLine, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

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
    // Where the user looks, and where the questions asked over it are centred: Windows would put
    // a window without a parent in the top left corner.
    CentreOnScreen();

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

void ProgressDialog::StartBatch(const std::vector<uint64_t>& itemBytes) {
    m_batch.Plan(itemBytes);
    m_batchStarted = true;
    BatchGauge->SetRange(kBatchRange);
    ShowBatch();
}

void ProgressDialog::StartItem(int ordinal, int count, const wxString& name) {
    m_batch.StartNext();
    // Both lines change in one picture: the new ordinal never stands over the old name.
    static_cast<ProgressLabel*>(BatchLabel)
        ->Change(wxString::Format("File %d out of %d", ordinal, count));
    // Shown as it is: a '&' in a file or folder name is no mnemonic.
    static_cast<ProgressLabel*>(ItemLabel)->Change(wxControl::EscapeMnemonics(name));
    ShowOnScreenNow(*this);
    if (!m_batchStarted) {
        // No bytes known: the gauge counts the items.
        BatchGauge->SetRange(count);
        BatchGauge->SetValue(ordinal);
    }
    ShowBatch();
}

void ProgressDialog::LeaveOutItem() {
    m_batch.LeaveOutNext();
    ShowBatch();
}

ProgressDialog::UserAsked::UserAsked(ProgressDialog& progress) : m_progress(progress) {
    m_progress.m_batch.PauseClock();
}

ProgressDialog::UserAsked::~UserAsked() {
    m_progress.m_batch.ResumeClock();
}

void ProgressDialog::ShowFilePercent(int32_t percent) {
    FileGauge->SetValue(percent);
    m_batch.ItemAt(percent);
    ShowBatch();
}

void ProgressDialog::ShowBatch() {
    if (!m_batchStarted) {
        return;
    }
    BatchGauge->SetValue(m_batch.Share(kBatchRange));
    TimeLeftLabel->SetLabel(m_batch.TimeLeftWords());
}
