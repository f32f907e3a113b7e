#include "ui/vorlend/OverwriteQuestion.h"

#include <wx/filefn.h>
#include <wx/richmsgdlg.h>

namespace {

// Marked read-only: its owner may not write it (on Windows: its read-only attribute, which the
// C library's stat shows as the missing write permission). Not whether this user may write it:
// an administrator may write anything, and still wants to hear that the file was protected.
bool IsMarkedReadOnly(const wxString& path) {
    wxStructStat status;
    return wxStat(path, &status) == 0 && (status.st_mode & wxS_IWUSR) == 0;
}

} // namespace

OverwriteAnswer AskToOverwrite(const wxString& plxPath, wxWindow* over) {
    wxRichMessageDialog question(
        over, plxPath + " already exists.\n Would you like to overwrite it?", "Question",
        wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
    if (IsMarkedReadOnly(plxPath)) {
        question.SetExtendedMessage(ReadOnlyPlxNote());
    }
    question.ShowCheckBox("Do the same for the other blocks of this batch");
    // The box makes its window only when it is shown: wxCENTRE centres it on the progress window
    // then, and being modal over it, it opens in front of it and active.
    OverwriteAnswer answer;
    answer.Overwrite = question.ShowModal() == wxID_YES;
    answer.ForTheWholeBatch = question.IsCheckBoxChecked();
    return answer;
}
