#include "ui/vorlend/VorlendApp.h"

#include <vector>

#include <wx/debug.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "engine/batch/BatchReport.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/PlxOutputFile.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/PathNormalisation.h"
#include "platform/TemporaryFileGuard.h"
#include "ui/common/ProgressDialog.h"
#include "ui/common/ScreenRefresh.h"
#include "ui/vorlend/VorlendDlg.h"

namespace {

// A release build's entry point switches the toolkit's assertion reports off, but Vorlend's
// failed checks must reach the user in every build. A handler someone installed on purpose
// (a test capturing checks) stays.
void KeepFailedChecksReported() {
    const wxAssertHandler_t current = wxSetAssertHandler(nullptr);
    if (current) {
        wxSetAssertHandler(current);
    } else {
        wxSetDefaultAssertHandler();
    }
}

// Why a block folder has no usable file of the pattern: none, a folder of that name, or a hidden
// file only.
wxString MissingBlockFile(const wxString& folder, const wxString& pattern, const char* kind) {
    wxLogNull quiet;
    wxDir dir(folder);
    wxString name;
    if (dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_DIRS | wxDIR_HIDDEN)) {
        return wxString::Format("%s is a folder, not the block's %s file", name, kind);
    }
    if (dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_FILES | wxDIR_HIDDEN)) {
        return wxString::Format("its only %s file, %s, is hidden", kind, name);
    }
    return wxString::Format("no %s file (%s) in the folder", kind, pattern.Mid(1));
}

// The sub-folders of a tank that hold an index or a data file (or something of that name) but not
// both: blocks that lost a file, which the user must hear of. A folder holding neither is no
// block and goes unmentioned.
std::vector<wxString> IncompleteBlockFolders(const wxString& tank) {
    std::vector<wxString> incomplete;
    wxLogNull quiet;
    wxDir dir(tank);
    wxString name;
    const wxString separator = wxFileName::GetPathSeparator();
    const int anything = wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN;
    for (bool found = !tank.empty() && dir.IsOpened() && dir.GetFirst(&name, "", wxDIR_DIRS); found;
         found = dir.GetNext(&name)) {
        const wxString folder = tank + (tank.EndsWith(separator) ? "" : separator) + name;
        wxDir block(folder);
        wxString entry;
        if (block.IsOpened() && !IsBlockFolder(folder) &&
            (block.GetFirst(&entry, "*.tsq", anything) ||
             block.GetFirst(&entry, "*.tev", anything))) {
            incomplete.push_back(folder);
        }
    }
    return incomplete;
}

std::vector<wxString> MakeBlockList(const ConversionSettings& settings) {
    if (settings.ConvertAllBlocks) {
        return ListBlockFolders(TankFolderOf(settings.BlockPath));
    }
    return {settings.BlockPath};
}

// Why a folder of the batch holds no block to convert, or empty when it does. Sets the index
// and data file paths of the settings as it finds them.
wxString FindBlockFiles(const wxString& folder, ConversionSettings& settings) {
    if (!wxDir::Exists(folder)) {
        return wxFileExists(folder) ? "it is a file, not a folder" : "there is no folder " + folder;
    }
    {
        wxLogNull quiet; // the reason below says it
        if (!wxDir(folder).IsOpened()) {
            return "the folder " + folder + " cannot be read";
        }
    }
    settings.TsqPath = FindFirstBlockFile(folder, "*.tsq");
    settings.TevPath = FindFirstBlockFile(folder, "*.tev");
    if (settings.TsqPath.empty()) {
        return MissingBlockFile(folder, "*.tsq", "index");
    }
    if (settings.TevPath.empty()) {
        return MissingBlockFile(folder, "*.tev", "data");
    }
    return wxString();
}

void ShowReport(const BatchReport& report) {
    wxMessageBox(report.Text(), report.HasFailures() ? "Error" : "Warning",
                 wxOK | (report.HasFailures() ? wxICON_ERROR : wxICON_WARNING) | wxCENTRE, nullptr);
}

} // namespace

bool VorlendApp::OnInit() {
    RemoveTemporaryFileOnStopSignals();
    KeepFailedChecksReported();
    wxInitAllImageHandlers();

    VorlendDlg options(&Settings, nullptr);
    if (options.ShowModal() != wxID_OK) {
        return false;
    }

    // "/t/B/." and "/t/B//" name the block B of the tank /t, as "/t/B" does.
    Settings.BlockPath = NormalisePath(Settings.BlockPath);
    const std::vector<wxString> blockList = MakeBlockList(Settings);
    const int blockCount = static_cast<int>(blockList.size());

    const std::vector<wxString> incomplete =
        Settings.ConvertAllBlocks ? IncompleteBlockFolders(TankFolderOf(Settings.BlockPath))
                                  : std::vector<wxString>();
    BatchReport report(blockCount + static_cast<int>(incomplete.size()));
    {
        // The toolkit's messages of the batch belong in its report, not in boxes of their own.
        BatchReportLog log(report);
        ProgressDialog progress("Converting...");
        progress.BatchGauge->SetRange(blockCount);
        progress.Show(true);

        if (blockList.empty() && incomplete.empty()) {
            report.NothingToConvert("No block folder (a folder holding a .tsq and a .tev file) "
                                    "was found in " +
                                    TankFolderOf(Settings.BlockPath));
        }
        int converted = 0;
        bool stopped = false;
        for (const wxString& block : blockList) {
            report.StartBlock(DisplayNameOf(block), PlxPathForBlock(block));
            if (stopped) {
                report.NotConverted("not started, as the batch was stopped");
                continue;
            }
            const wxString missing = FindBlockFiles(block, Settings);
            if (!missing.empty()) {
                report.NotConverted(missing);
                continue;
            }
            Settings.PlxPath = PlxPathForBlock(block);
            if (const wxString refusal = PlxOutputFile::FolderInTheWay(Settings.PlxPath);
                !refusal.empty()) {
                report.NotConverted(refusal); // no number, no question: nothing can be done
                continue;
            }
            if (wxFileExists(Settings.PlxPath)) {
                // Whatever was clicked or typed while the batch ran must not answer this.
                ShowOnScreenNow(progress);
                if (wxMessageBox(
                        Settings.PlxPath + " already exists.\n Would you like to overwrite it?",
                        "Question", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE,
                        nullptr) != wxYES) {
                    continue; // the user's choice, not a failure
                }
            }

            ++converted;
            progress.BatchLabel->SetLabel(
                wxString::Format("File %d out of %d", converted, blockCount));
            progress.BatchGauge->SetValue(converted);
            // Shown as it is: a '&' in a folder name is no mnemonic.
            progress.ItemLabel->SetLabelText(DisplayNameOf(block));
            BlockOutcome outcome;
            DoConversion(&progress, &outcome);
            report.AddChecks(outcome.Checks);
            if (!outcome.Completed) {
                report.NotConverted(outcome.Failure);
            }
            // "Stop" on a failed check's box stops the block and the rest of the batch.
            stopped = outcome.Stopped;
        }
        for (const wxString& folder : incomplete) {
            report.StartBlock(DisplayNameOf(folder), PlxPathForBlock(folder));
            ConversionSettings untouched = Settings; // the settings keep the last block's files
            report.NotConverted(FindBlockFiles(folder, untouched));
        }
        // Input of the batch's last moments is not for the report's box either.
        ShowOnScreenNow(progress);
        progress.Destroy();
    }

    if (!report.Empty()) {
        ShowReport(report);
    }
    return false;
}

bool VorlendApp::DoConversion(ProgressDialog* progress, BlockOutcome* outcome) {
    FailedCheckTally checks;
    const ConversionResult result = ConvertBlock(Settings, *progress);
    if (outcome) {
        outcome->Completed = result.Completed;
        outcome->Failure = result.Failure;
        outcome->Stopped = result.Stopped;
        outcome->Checks = checks.Checks();
    }
    return result.Completed;
}
