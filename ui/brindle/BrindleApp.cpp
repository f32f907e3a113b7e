#include "ui/brindle/BrindleApp.h"

#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "engine/batch/BatchBytes.h"
#include "engine/batch/TransferBatch.h"
#include "engine/batch/TransferReport.h"
#include "engine/progress/BatchProgress.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"
#include "ui/brindle/BrindleConfig.h"
#include "ui/brindle/UnitsDestinationDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ProgressDialog.h"

namespace {

// The batch as Brindle runs it: progress in the window, and nothing said until it has ended.
class DesktopFrontEnd : public TransferFrontEnd {
public:
    explicit DesktopFrontEnd(ProgressDialog& progress) : m_progress(progress) {}

    ProgressSink& Progress() override { return m_progress; }

    void FileStarting(int ordinal, int count, const wxString& file) override {
        m_progress.StartItem(ordinal, count, DisplayNameOf(file));
    }

private:
    ProgressDialog& m_progress;
};

// What the batch's progress is measured in: each file's bytes and its block index's.
std::vector<uint64_t> TransferBytesOf(const wxArrayString& files) {
    std::vector<uint64_t> bytes;
    for (const wxString& file : files) {
        bytes.push_back(TransferBytes(SystemFileSystem(), file));
    }
    return bytes;
}

TransferBatchReport RunBatch(const std::vector<wxString>& files, ProgressDialog& progress,
                             const UnitsDestination& destination = {}) {
    DesktopFrontEnd frontEnd(progress);
    TransferBatchOptions options;
    options.Into = destination.Into;
    options.SortName = destination.SortName;
    return RunTransferBatch(files, options, frontEnd);
}

// Where the units go, asked first and remembered once the files are chosen; nothing when the
// user cancels.
bool AskUnitsDestination(UnitsDestination& destination) {
    UnitsDestinationDialog dialog(RememberedUnitsDestination());
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    destination = dialog.Chosen();
    return true;
}

// What the user could not guess of a batch. After a failure that is one report of every file:
// which indexes were changed, which one was not and why, which files were never tried; the same
// report, as information, when a file had no spikes to write back. A batch
// that went through is silent, but for what the user could not guess of a file (the file a
// linked index led to, an owner not kept), in a warning box for each such file. The transfer
// logs nothing through the toolkit, so nothing else comes up.
void TellTheUser(const TransferBatchReport& batch) {
    const wxString report = TransferReportText(batch);
    if (!report.empty()) {
        // A file with no spikes to write back is no failure: told, but not as an error.
        if (batch.Count(TransferFate::Failed) > 0) {
            ShowMessageBox(report, "Error", wxOK | wxICON_ERROR | wxCENTRE, nullptr);
        } else {
            ShowMessageBox(report, "Brindle", wxOK | wxICON_INFORMATION | wxCENTRE, nullptr);
        }
        return;
    }
    for (const TransferItem& item : batch.Items) {
        if (item.Result.Notes.empty()) {
            continue;
        }
        wxString text;
        for (const wxString& note : item.Result.Notes) {
            text << (text.empty() ? "" : "\n\n") << note << ".";
        }
        ShowMessageBox(text, "Warning", wxOK | wxICON_WARNING | wxCENTRE, nullptr);
    }
}

// The folder the chooser opens in: the one PLX files were last picked from, while it is there.
// Otherwise the platform's choice (the desktop, on Windows).
wxString RememberedPlxFolder() {
    const wxString folder = OpenBrindleConfig()->Read(kPlxFolderKey, wxString());
    return !folder.empty() && wxDir::Exists(folder) ? folder : wxString();
}

void RememberPlxFolder(const wxString& plxFile) {
    const wxString folder = TankFolderOf(plxFile);
    if (!folder.empty()) {
        const std::unique_ptr<wxConfigBase> config = OpenBrindleConfig();
        config->Write(kPlxFolderKey, folder);
        config->Flush();
    }
}

} // namespace

bool BrindleApp::OnInit() {
    // The toolkit's own command-line handling (wxApp::OnInit) never runs: Brindle takes no
    // arguments.
    UnitsDestination destination;
    if (!AskUnitsDestination(destination)) {
        return false;
    }
    wxFileDialog chooser(nullptr, "Select PLX files in TTank", RememberedPlxFolder(), wxEmptyString,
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
    RememberPlxFolder(files.front());
    RememberUnitsDestination(destination);
    ProgressDialog progress("Copying sortcodes...");
    progress.StartBatch(TransferBytesOf(files));
    progress.Show(true);
    const TransferBatchReport batch =
        RunBatch(std::vector<wxString>(files.begin(), files.end()), progress, destination);
    // Off the screen before the report, which is then centred on the screen rather than over the
    // small window (on Windows a long report would go off the top of the screen). Destroyed only
    // after it: the report's modal loop would delete the window, which lives on this stack.
    progress.Hide();
    TellTheUser(batch);
    progress.Destroy();
    return false;
}

bool BrindleApp::Copying(const wxString& plxPath, ProgressDialog* progress) {
    const TransferBatchReport batch = RunBatch({plxPath}, *progress);
    TellTheUser(batch);
    return batch.Items.front().Fate != TransferFate::Failed;
}
