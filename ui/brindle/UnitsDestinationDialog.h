#pragma once

#include <wx/dialog.h>

#include "engine/batch/TransferBatch.h"

class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// Where the units of the sorted PLX files go, as the user last chose it.
struct UnitsDestination {
    UnitsInto Into = UnitsInto::Index;
    wxString SortName = "PLX";
};

// Brindle's first window, before the file chooser: write the units into the block's index or
// into a sort file of a name beside the block. The name is checked as typed: while it cannot name
// a folder, the reason shows under it and the files cannot be chosen.
class UnitsDestinationDialog : public wxDialog {
public:
    explicit UnitsDestinationDialog(const UnitsDestination& start);

    // The choice as the window shows it now.
    UnitsDestination Chosen() const;

    wxRadioButton* IndexChoice() const { return m_index; }
    wxRadioButton* SortFileChoice() const { return m_sortFile; }
    wxTextCtrl* SortNameField() const { return m_sortName; }
    wxStaticText* NameProblem() const { return m_problem; }

private:
    void Update();

    wxRadioButton* m_index;
    wxRadioButton* m_sortFile;
    wxTextCtrl* m_sortName;
    wxStaticText* m_problem;
    int m_wrapWidth = 0; // the reason's lines, as wide as the window is at its start
};
