#include "ui/brindle/BrindleApp.h"

#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "engine/transfer/SortCodeTransfer.h"
#include "formats/tdt/BlockFolder.h"
#include "ui/common/ProgressDialog.h"

bool BrindleApp::OnInit() {
    // The toolkit's own command-line handling (wxApp::OnInit) never runs: Brindle takes no
    // arguments.
    wxFileDialog chooser(nullptr, "Select PLX files in TTank", wxEmptyString, wxEmptyString,
                         "PLX files (*.plx)|*.plx",
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE | wxFD_CHANGE_DIR,
                         wxDefaultPosition, wxDefaultSize, "filedlg");
    if (chooser.ShowModal() != wxID_OK) {
        return false;
    }
    wxArrayString files;
    chooser.GetPaths(files);
    if (files.empty()) {
        return false;
    }
    const int fileCount = static_cast<int>(files.size());

    ProgressDialog progress("Copying sortcodes...");
    progress.BatchGauge->SetRange(fileCount);
    progress.Show(true);
    for (int n = 1; n <= fileCount; ++n) {
        const wxString& file = files[static_cast<size_t>(n - 1)];
        progress.BatchLabel->SetLabel(wxString::Format("File %d out of %d", n, fileCount));
        progress.BatchGauge->SetValue(n);
        // Shown as it is: a '&' in a file name is no mnemonic.
        progress.ItemLabel->SetLabelText(DisplayNameOf(file));
        if (!Copying(file, &progress)) {
            break;
        }
    }
    progress.Destroy();
    return false;
}

bool BrindleApp::Copying(const wxString& plxPath, ProgressDialog* progress) {
    // The transfer logs nothing through the toolkit: each failure reaches the user once, in its
    // own box, with the system's reason in it.
    const TransferResult result = TransferSortCodes(plxPath, *progress);
    if (!result.Completed) {
        wxMessageBox(result.Message, "Error", wxOK | wxICON_ERROR | wxCENTRE, nullptr);
        return false;
    }
    // What the user could not guess: the file a linked index led to, an owner not kept.
    if (!result.Notes.empty()) {
        wxString text;
        for (const wxString& note : result.Notes) {
            text << (text.empty() ? "" : "\n\n") << note << ".";
        }
        wxMessageBox(text, "Warning", wxOK | wxICON_WARNING | wxCENTRE, nullptr);
    }
    return true;
}
