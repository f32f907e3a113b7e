/*
 * Runs the whole conversion from the application's start-up hook. Once the options dialog is
 * accepted, it lists the block folders and converts each one that exists, holds both a .tsq and a
 * .tev file, and has a PLX path that is free or that the user agrees to overwrite. Each converted
 * block's paths go into the shared Settings before DoConversion uses them.
 */
#include "VorlendApp.h"

#include <vector>

#include <wx/debug.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "converter/ConversionEngine.h"
#include "converter/TemporaryFileGuard.h"
#include "converter/VorlendDlg.h"
#include "progress/ProgressDialog.h"
#include "tank/BlockFolder.h"

namespace {

// A release build's entry point switches the toolkit's assertion reports off, but Vorlend's
// failed checks must reach the user in every build. A handler someone installed on purpose
// (a test capturing checks) stays.
void KeepFailedChecksReported() {
    // The toolkit has no getter for the handler, so it is read by swapping in null and then put
    // back.
    const wxAssertHandler_t current = wxSetAssertHandler(nullptr);
    if (current) {
        wxSetAssertHandler(current);
    } else {
        wxSetDefaultAssertHandler();
    }
}

std::vector<wxString> MakeBlockList(const ConversionSettings& settings) {
    // With ConvertAllBlocks set, the list holds every block folder of the tank containing
    // BlockPath; otherwise it holds just that block.
    if (settings.ConvertAllBlocks) {
        return ListBlockFolders(TankFolderOf(settings.BlockPath));
    }
    return {settings.BlockPath};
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

    const std::vector<wxString> blockList = MakeBlockList(Settings);
    const int blockCount = static_cast<int>(blockList.size());

    ProgressDialog progress("Converting...");
    // The range is the number of listed blocks, while the value advances only for blocks that are
    // converted.
    progress.BatchGauge->SetRange(blockCount);
    progress.Show(true);

    int converted = 0;
    for (const wxString& block : blockList) {
        if (!wxDir::Exists(block)) {
            continue;
        }
        Settings.TsqPath = FindFirstBlockFile(block, "*.tsq");
        Settings.TevPath = FindFirstBlockFile(block, "*.tev");
        if (Settings.TsqPath.empty() || Settings.TevPath.empty()) {
            continue;
        }
        Settings.PlxPath = PlxPathForBlock(block);
        // No is the default button, so pressing Enter keeps the existing PLX file and skips the
        // block.
        if (wxFileExists(Settings.PlxPath) &&
            wxMessageBox(Settings.PlxPath + " already exists.\n Would you like to overwrite it?",
                         "Question", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE,
                         nullptr) != wxYES) {
            continue;
        }

        // The count is raised before converting, so the label numbers the file in progress, for
        // example "File 2 out of 5".
        ++converted;
        progress.BatchLabel->SetLabel(wxString::Format("File %d out of %d", converted, blockCount));
        progress.BatchGauge->SetValue(converted);
        // Shown as it is: a '&' in a folder name is no mnemonic.
        progress.ItemLabel->SetLabelText(DisplayNameOf(block));
        DoConversion(&progress);
    }

    progress.Destroy();
    return false;
}

bool VorlendApp::DoConversion(ProgressDialog* progress) {
    // Settings carries the paths set for this block, and the progress dialog serves as the
    // ProgressSink.
    return ConvertBlock(Settings, *progress).Completed;
}
