#include "ui/vorlend/VorlendApp.h"

#include <optional>
#include <vector>

#include <wx/debug.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "engine/batch/BatchReport.h"
#include "engine/batch/ConversionBatch.h"
#include "platform/PathNormalisation.h"
#include "platform/TemporaryFileGuard.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ProgressDialog.h"
#include "ui/common/ScreenRefresh.h"
#include "ui/vorlend/FailedCheckDlg.h"
#include "ui/vorlend/OverwriteQuestion.h"
#include "ui/vorlend/VorlendDlg.h"

namespace {

// Failed checks reach the user in Vorlend's own box, in every build (a release build's entry
// point switches the toolkit's assertion reports off). A handler someone installed on purpose
// (a test capturing checks) stays; the toolkit's own box gives way.
void ReportFailedChecksInOurBox() {
    const wxAssertHandler_t current = wxSetAssertHandler(nullptr);
    wxSetDefaultAssertHandler();
    const wxAssertHandler_t toolkits = wxSetAssertHandler(nullptr);
    wxSetAssertHandler(current && current != toolkits ? current : ShowFailedCheckBox);
}

// The batch as Vorlend runs it: the overwrite question in a box over the progress window (once
// for the whole batch when the user says so), progress in the window, each block converted by
// the application's DoConversion.
class DesktopFrontEnd : public ConversionFrontEnd {
public:
    DesktopFrontEnd(VorlendApp& app, ProgressDialog& progress) : m_app(app), m_progress(progress) {}

    void BlocksPlanned(const std::vector<uint64_t>& blockBytes) override {
        m_progress.StartBatch(blockBytes);
        if (!blockBytes.empty()) {
            m_progress.BatchLabel->SetLabel(
                blockBytes.size() == 1
                    ? wxString("1 block to convert")
                    : wxString::Format("%zu blocks to convert", blockBytes.size()));
        }
    }

    void BlockLeftOut() override { m_progress.LeaveOutItem(); }

    bool MayOverwrite(const wxString& plxPath, wxString& whyNot) override {
        if (!m_answerForTheBatch) {
            // Whatever was clicked or typed while the batch ran must not answer this.
            ShowOnScreenNow(m_progress);
            ProgressDialog::UserAsked asked(m_progress);
            const OverwriteAnswer answer = AskToOverwrite(plxPath, &m_progress);
            if (answer.ForTheWholeBatch) {
                m_answerForTheBatch = answer.Overwrite;
            }
            if (answer.Overwrite) {
                return true;
            }
        } else if (*m_answerForTheBatch) {
            return true;
        }
        whyNot = "the user chose to keep " + plxPath;
        return false;
    }

    void BlockStarting(int ordinal, int count, const wxString& name) override {
        m_progress.StartItem(ordinal, count, name);
    }

    BlockConversion Convert(const ConversionSettings& settings) override {
        // The application's settings keep the last block's paths, as its dialogs see them.
        m_app.Settings = settings;
        VorlendApp::BlockOutcome outcome;
        m_app.DoConversion(&m_progress, &outcome);
        return outcome;
    }

private:
    VorlendApp& m_app;
    ProgressDialog& m_progress;
    // The answer the user gave for every block of the batch, once given.
    std::optional<bool> m_answerForTheBatch;
};

void ShowReport(const BatchReport& report) {
    ShowMessageBox(report.Text(), report.HasFailures() ? "Error" : "Warning",
                   wxOK | (report.HasFailures() ? wxICON_ERROR : wxICON_WARNING) | wxCENTRE,
                   nullptr);
}

} // namespace

bool VorlendApp::OnInit() {
    RemoveTemporaryFileOnStopSignals();
    ReportFailedChecksInOurBox();
    wxInitAllImageHandlers();

    VorlendDlg options(&Settings, nullptr);
    if (options.ShowModal() != wxID_OK) {
        return false;
    }

    // "/t/B/." and "/t/B//" name the block B of the tank /t, as "/t/B" does.
    Settings.BlockPath = NormalisePath(Settings.BlockPath);
    ConversionBatchReport batch;
    {
        ProgressDialog progress("Converting...");
        progress.Show(true);
        DesktopFrontEnd frontEnd(*this, progress);
        batch = RunConversionBatch(ConversionSettings(Settings), frontEnd);
        // Input of the batch's last moments is not for the report's box.
        ShowOnScreenNow(progress);
        progress.Destroy();
    }
    const BatchReport report = BatchReport::Of(batch);
    if (!report.Empty()) {
        ShowReport(report);
    }
    return false;
}

bool VorlendApp::DoConversion(ProgressDialog* progress, BlockOutcome* outcome) {
    const BlockConversion conversion = ConvertCountingChecks(Settings, *progress);
    if (outcome) {
        *outcome = conversion;
    }
    return conversion.Completed;
}
