#include "ui/brindle/BrindleApp.h"

#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "engine/batch/TransferBatch.h"
#include "engine/progress/BatchProgress.h"
#include "formats/tdt/BlockFolder.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ProgressDialog.h"

namespace {

// The batch as Brindle runs it: progress in the window, and each file's outcome in boxes as it
// is settled: its failure in an error box (which ends the batch), its notes in a warning box;
// nothing when it went through.
class DesktopFrontEnd : public TransferFrontEnd {
public:
    explicit DesktopFrontEnd(ProgressDialog& progress) : m_progress(progress) {}

    ProgressSink& Progress() override { return m_progress; }

    void FileStarting(int ordinal, int count, const wxString& file) override {
        m_progress.StartItem(ordinal, count, DisplayNameOf(file));
    }

    void FileSettled(const TransferItem& item) override {
        if (item.Fate == TransferFate::Failed) {
            // The transfer logs nothing through the toolkit: each failure reaches the user once,
            // in its own box, with the system's reason in it.
            ShowMessageBox(item.Result.Message, "Error", wxOK | wxICON_ERROR | wxCENTRE, nullptr);
        } else if (item.Fate == TransferFate::Done && !item.Result.Notes.empty()) {
            // What the user could not guess: the file a linked index led to, an owner not kept.
            wxString text;
            for (const wxString& note : item.Result.Notes) {
                text << (text.empty() ? "" : "\n\n") << note << ".";
            }
            ShowMessageBox(text, "Warning", wxOK | wxICON_WARNING | wxCENTRE, nullptr);
        }
    }

private:
    ProgressDialog& m_progress;
};

// What the batch's progress is measured in: each file's bytes and its block index's.
std::vector<uint64_t> TransferBytesOf(const wxArrayString& files) {
    std::vector<uint64_t> bytes;
    for (const wxString& file : files) {
        bytes.push_back(TransferBytes(file));
    }
    return bytes;
}

} // namespace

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
    ProgressDialog progress("Copying sortcodes...");
    progress.StartBatch(TransferBytesOf(files));
    progress.Show(true);
    DesktopFrontEnd frontEnd(progress);
    RunTransferBatch(std::vector<wxString>(files.begin(), files.end()), {}, frontEnd);
    progress.Destroy();
    return false;
}

bool BrindleApp::Copying(const wxString& plxPath, ProgressDialog* progress) {
    DesktopFrontEnd frontEnd(*progress);
    const TransferBatchReport batch = RunTransferBatch({plxPath}, {}, frontEnd);
    return batch.Items.front().Fate == TransferFate::Done;
}
