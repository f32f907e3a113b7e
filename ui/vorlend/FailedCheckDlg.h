#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxStaticText;

// A failed check as the user is told of it.
struct FailedCheckNotice {
    wxString Block;    // the block being converted; empty when none
    wxString Sentence; // what went wrong, in words
    wxString File;     // the file concerned; empty when none
    wxString Check;    // the check's own text and the function it failed in
};

// The notice of a failed check as it happens: which block, which file, what went wrong in words,
// and the check's own text in small print. "Stop" (wxID_STOP) asks to stop the block and the
// rest of the batch; "Continue" (wxID_OK), Escape and the close box go on.
class FailedCheckDlg : public wxDialog {
public:
    explicit FailedCheckDlg(const FailedCheckNotice& notice);

    // The texts as shown, for a reader of the screen.
    wxStaticText* Heading;
    wxStaticText* Sentence;
    wxStaticText* File; // null when the notice names no file
    wxStaticText* Check;
};

// The notice of a failed check that reached the toolkit's assertion handler: the check's message
// is its key, and the block and files are those of the tally that lives. A check of the toolkit
// itself is told as such.
FailedCheckNotice NoticeOfFailedCheck(const wxString& function, const wxString& condition,
                                      const wxString& message);

// The assertion handler Vorlend installs: shows the notice and, on "Stop", asks the work at hand
// to stop. A check that fails while the box is open is not shown.
void ShowFailedCheckBox(const wxString& file, int line, const wxString& function,
                        const wxString& condition, const wxString& message);
