#include "ui/brindle/UnitsDestinationDialog.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "formats/tdt/SortResultFile.h"

UnitsDestinationDialog::UnitsDestinationDialog(const UnitsDestination& start)
    : wxDialog(nullptr, wxID_ANY, "Brindle", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "unitsdestination") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Write the units of the sorted PLX files into:"),
                wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP));
    m_index = new wxRadioButton(this, wxID_ANY,
                                "the block's index (the index it replaces is kept as a backup)",
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    column->Add(m_index, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP));
    auto* sortRow = new wxBoxSizer(wxHORIZONTAL);
    m_sortFile = new wxRadioButton(this, wxID_ANY, "a sort file beside the block, named");
    m_sortName = new wxTextCtrl(this, wxID_ANY, start.SortName);
    sortRow->Add(m_sortFile, wxSizerFlags().CentreVertical());
    sortRow->Add(m_sortName, wxSizerFlags(1).CentreVertical().Border(wxLEFT, 5));
    column->Add(sortRow, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP));
    m_problem = new wxStaticText(this, wxID_ANY, wxString());
    m_problem->SetForegroundColour(*wxRED);
    column->Add(m_problem, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP));
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "Choose PLX files...");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, wxSizerFlags().Expand().Border());
    SetSizerAndFit(column);
    m_wrapWidth = GetClientSize().GetWidth() - 2 * wxSizerFlags::GetDefaultBorder();

    (start.Into == UnitsInto::SortFile ? m_sortFile : m_index)->SetValue(true);
    m_index->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Update(); });
    m_sortFile->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Update(); });
    m_sortName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Update(); });
    Update();
    Centre();
}

UnitsDestination UnitsDestinationDialog::Chosen() const {
    UnitsDestination chosen;
    chosen.Into = m_sortFile->GetValue() ? UnitsInto::SortFile : UnitsInto::Index;
    chosen.SortName = m_sortName->GetValue();
    return chosen;
}

// The name matters only for a sort file; its problem, if any, is said in full, wrapped to the
// window's width, and keeps the files from being chosen.
void UnitsDestinationDialog::Update() {
    const bool sortFile = m_sortFile->GetValue();
    m_sortName->Enable(sortFile);
    const wxString problem = sortFile ? SortNameProblem(m_sortName->GetValue()) : wxString();
    m_problem->SetLabel(problem.empty() ? wxString() : "The name cannot be used: " + problem + ".");
    m_problem->Wrap(m_wrapWidth);
    if (wxWindow* ok = FindWindow(wxID_OK)) {
        ok->Enable(problem.empty());
    }
    Layout();
    GetSizer()->SetSizeHints(this);
}
