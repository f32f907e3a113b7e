#pragma once

#include <wx/string.h>

class wxWindow;

struct OverwriteAnswer {
    bool Overwrite = false;
    // "Do the same for the other blocks of this batch" was ticked: the answer stands for every
    // other existing PLX file of the batch, which is then not asked about.
    bool ForTheWholeBatch = false;
};

// Asks whether an existing PLX file may be replaced: caption "Question", Yes or No (No is the
// default), a note when the file is read-only saying what will then happen, and a check box to
// give the same answer for the rest of the batch. The box opens in front, active and centred on
// `over` (the progress window).
OverwriteAnswer AskToOverwrite(const wxString& plxPath, wxWindow* over);

// What becomes of a read-only PLX file when the user says Yes, as the conversion on this
// platform deals with it.
wxString ReadOnlyPlxNote();
