#include "ui/vorlend/FailedCheckDlg.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "base/FailedCheck.h"
#include "engine/batch/BatchReport.h"
#include "engine/batch/ProblemWords.h"
#include "ui/common/FrontWindow.h"
#include "ui/common/MondrianIcon.h"
#include "ui/common/ScreenRefresh.h"
#include "ui/vorlend/WarningIcon.h"

namespace {

// Texts wrap at about the width of a message box.
constexpr int kWrapWidth = 460;

wxString Capitalised(const wxString& text) {
    return text.Left(1).Upper() + text.Mid(1);
}

} // namespace

FailedCheckDlg::FailedCheckDlg(const FailedCheckNotice& notice) : File(nullptr) {
    Create(nullptr, wxID_ANY, "Vorlend", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           "FailedCheckDlg");
    SetIcon(MondrianIcon());

    auto* texts = new wxBoxSizer(wxVERTICAL);
    Heading = new wxStaticText(this, wxID_ANY,
                               notice.Block.empty()
                                   ? wxString("A check failed")
                                   : "A check failed while " + notice.Block + " was converted",
                               wxDefaultPosition, wxDefaultSize, 0, "Heading");
    Heading->SetFont(Heading->GetFont().Bold().Larger());
    texts->Add(Heading, 0, wxBOTTOM, 10);

    Sentence = new wxStaticText(this, wxID_ANY, EndSentence(Capitalised(notice.Sentence)),
                                wxDefaultPosition, wxDefaultSize, 0, "Sentence");
    Sentence->Wrap(kWrapWidth);
    texts->Add(Sentence, 0, wxBOTTOM, 10);

    if (!notice.File.empty()) {
        // Shown as it is: a '&' in a path is no mnemonic.
        File = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                "File");
        File->SetLabelText("File: " + notice.File);
        File->Wrap(kWrapWidth);
        texts->Add(File, 0, wxBOTTOM, 10);
    }

    texts->Add(new wxStaticText(this, wxID_ANY,
                                "Continue goes on with the block; Stop ends it and the rest "
                                "of the batch.",
                                wxDefaultPosition, wxDefaultSize, 0, "Choice"),
               0, wxBOTTOM, 10);

    Check = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                             "Check");
    Check->SetLabelText("Check: " + notice.Check);
    Check->SetFont(Check->GetFont().Smaller());
    Check->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    Check->Wrap(kWrapWidth);
    texts->Add(Check, 0);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, WarningIcon()), 0, wxRIGHT, 15);
    row->Add(texts, 1);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_STOP, "Stop", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "Stop"),
                 0, wxRIGHT, 6);
    auto* goOn = new wxButton(this, wxID_OK, "Continue", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "Continue");
    buttons->Add(goOn, 0);
    goOn->SetDefault();
    goOn->SetFocus();
    SetEscapeId(wxID_OK);
    SetAffirmativeId(wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_STOP); }, wxID_STOP);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxALL, 15);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    SetSizerAndFit(top);
    CentreOnScreen();
}

FailedCheckNotice NoticeOfFailedCheck(const wxString& function, const wxString& condition,
                                      const wxString& message) {
    FailedCheckNotice notice;
    const FailedCheckTally* tally = FailedCheckTally::Current();
    const FailedCheckSubject subject = tally ? tally->Subject() : FailedCheckSubject{};
    notice.Block = subject.Block;
    notice.Check = "\"" + condition + "\" in " + function;
    FailedCheckId id;
    if (FailedCheckOfKey(message, id)) {
        notice.Sentence = FailedCheckSentence(id, subject);
        notice.File = FileOfCheck(id, subject);
    } else {
        // One of the toolkit's own checks: nothing of the block's files to tell.
        notice.Sentence = "Vorlend's toolkit found something that should not happen";
        if (!message.empty()) {
            notice.Check << ": " << message;
        }
    }
    return notice;
}

void ShowFailedCheckBox(const wxString&, int, const wxString& function, const wxString& condition,
                        const wxString& message) {
    static bool s_showing = false;
    if (s_showing) {
        return;
    }
    s_showing = true;
    // Whatever was clicked or typed while the block was converted must not answer the box.
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->IsShown()) {
            ShowOnScreenNow(*window);
            break;
        }
    }
    FailedCheckDlg box(NoticeOfFailedCheck(function, condition, message));
    ActivateWhenShown(box);
    const int answer = box.ShowModal();
    s_showing = false;
    if (answer == wxID_STOP) {
        AskToStopAtFailedCheck();
    }
}
