#include "ui/common/MessageBox.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/common/FrontWindow.h"
#include "ui/common/TextWrap.h"

namespace {

constexpr long kIconFlags = wxICON_ERROR | wxICON_WARNING | wxICON_QUESTION | wxICON_INFORMATION;

// The box the user sees: the icon, the wrapped message, the check box if asked for, and the
// buttons of the style in the platform's order. Every button ends the box with its identifier.
class MessageBoxWindow : public wxDialog {
public:
    MessageBoxWindow(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                     const wxString& checkBoxLabel, bool ticked);

    wxCheckBox* CheckBox = nullptr;

private:
    // The widest a line of the message may be: the box keeps well inside the display. The end
    // report of a batch reckons its height in lines of about 64 characters.
    int LongestLine(wxWindow* parent, const wxWindow& text) const;
    wxSizer* MakeButtons(long style);
};

MessageBoxWindow::MessageBoxWindow(wxWindow* parent, const wxString& message,
                                   const wxString& caption, long style,
                                   const wxString& checkBoxLabel, bool ticked) {
    Create(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           "messageBox");

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    if (style & kIconFlags) {
        auto* icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetMessageBoxIcon(style));
        body->Add(icon, 0, wxRIGHT | wxALIGN_TOP, 12);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, wxString());
    const int longestLine = LongestLine(parent, *text);
    // The message is shown as it is: a '&' in a file name is no mnemonic.
    text->SetLabelText(WrapText(message, longestLine, [text](const wxString& line) {
        return text->GetTextExtent(line).x;
    }));
    column->Add(text, 0, wxALIGN_LEFT);
    if (!checkBoxLabel.empty()) {
        CheckBox = new wxCheckBox(this, wxID_ANY, checkBoxLabel);
        CheckBox->SetValue(ticked);
        column->Add(CheckBox, 0, wxTOP | wxALIGN_LEFT, 12);
    }
    body->Add(column, 1, wxALIGN_CENTER_VERTICAL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 12);
    top->Add(MakeButtons(style), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);

    if (parent) {
        CentreOnParent();
    } else {
        CentreOnScreen();
    }
}

int MessageBoxWindow::LongestLine(wxWindow* parent, const wxWindow& text) const {
    const wxRect display = wxDisplay(parent ? parent : this).GetClientArea();
    return std::min(display.width / 2, 64 * text.GetCharWidth());
}

wxSizer* MessageBoxWindow::MakeButtons(long style) {
    wxSizer* buttons = CreateButtonSizer(style & (wxOK | wxCANCEL | wxYES_NO | wxNO_DEFAULT));
    if ((style & wxCANCEL_DEFAULT) && (style & wxCANCEL)) {
        auto* cancel = static_cast<wxButton*>(FindWindow(wxID_CANCEL));
        cancel->SetDefault();
        cancel->SetFocus();
    }
    // Escape and the close box never answer Yes.
    if (style & wxCANCEL) {
        SetEscapeId(wxID_CANCEL);
    } else if (style & wxNO) {
        SetEscapeId(wxID_NO);
    } else {
        SetEscapeId(wxID_OK);
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { EndModal(event.GetId()); });
    return buttons;
}

// What the code and its tests see: the toolkit's message dialog, holding the message, caption
// and style a test's wxTEST_DIALOG reads, and showing the box above in its place.
template <class ToolkitDialog> class MessageBoxQuestion : public ToolkitDialog {
public:
    MessageBoxQuestion(wxWindow* parent, const wxString& message, const wxString& caption,
                       long style)
        : ToolkitDialog(parent, message, caption, style), m_boxParent(parent) {}

    int ShowModal() override {
        WX_HOOK_MODAL_DIALOG();
        MessageBoxWindow box(m_boxParent, this->GetMessage(), this->GetCaption(),
                             this->GetMessageDialogStyle(), CheckBoxLabel(), CheckBoxTicked());
        ActivateWhenShown(box);
        const int answer = box.ShowModal();
        if (box.CheckBox) {
            KeepCheckBox(box.CheckBox->GetValue());
        }
        return answer;
    }

private:
    wxString CheckBoxLabel() const;
    bool CheckBoxTicked() const;
    void KeepCheckBox(bool ticked);

    wxWindow* m_boxParent;
};

template <> wxString MessageBoxQuestion<wxMessageDialog>::CheckBoxLabel() const {
    return wxString();
}
template <> bool MessageBoxQuestion<wxMessageDialog>::CheckBoxTicked() const {
    return false;
}
template <> void MessageBoxQuestion<wxMessageDialog>::KeepCheckBox(bool) {}

template <> wxString MessageBoxQuestion<wxRichMessageDialog>::CheckBoxLabel() const {
    return GetCheckBoxText();
}
template <> bool MessageBoxQuestion<wxRichMessageDialog>::CheckBoxTicked() const {
    return IsCheckBoxChecked();
}
template <> void MessageBoxQuestion<wxRichMessageDialog>::KeepCheckBox(bool ticked) {
    ShowCheckBox(GetCheckBoxText(), ticked);
}

// wxMessageBox's answers for the dialog's.
int AsMessageBoxAnswer(int dialogAnswer) {
    switch (dialogAnswer) {
    case wxID_OK:
        return wxOK;
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_HELP:
        return wxHELP;
    default:
        return wxCANCEL;
    }
}

} // namespace

int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                   MessageBoxCheckBox* checkBox) {
    // As wxMessageBox: a box without an icon named gets the one for a question or a message.
    if (!(style & wxICON_NONE) && !(style & kIconFlags)) {
        style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
    }
    style |= wxCENTRE;
    if (!checkBox) {
        MessageBoxQuestion<wxMessageDialog> question(parent, message, caption, style);
        return AsMessageBoxAnswer(question.ShowModal());
    }
    MessageBoxQuestion<wxRichMessageDialog> question(parent, message, caption, style);
    question.ShowCheckBox(checkBox->Label, checkBox->Ticked);
    const int answer = question.ShowModal();
    checkBox->Ticked = question.IsCheckBoxChecked();
    return AsMessageBoxAnswer(answer);
}
