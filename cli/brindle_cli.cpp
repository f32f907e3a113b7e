// brindle-cli: Brindle's sort-code transfer without a display, for scripts and remote machines.
// The same work file by file, stopping at the first failure unless told to go on; messages go
// to stderr, and a batch ends with one summary line there.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "base/Version.h"
#include "cli/BrindleCliOptions.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleProgress.h"
#include "cli/SummaryLine.h"
#include "engine/batch/TransferBatch.h"
#include "engine/batch/TransferReport.h"
#include "engine/transfer/SortFileTransfer.h"
#include "platform/DeferredSignals.h"
#include "platform/FileNameEncoding.h"
#include "platform/ProgramArguments.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The bytes of a text that holds paths, as the paths lie on disk.
std::string Bytes(const wxString& text) {
    return FileNameBytes(text);
}

// What a dry run found would be written into a sort file.
void ReportSortFileDryRun(const TransferResult& result) {
    std::printf("would write the codes of %llu records to %s (%llu Snip records get another "
                "unit), under a new name first\n",
                static_cast<unsigned long long>(result.IndexRecordCount),
                Bytes(result.TargetFile).c_str(),
                static_cast<unsigned long long>(result.ChangedSnipCount));
    if (!result.BackupFile.empty()) {
        std::printf("would keep the sort file there as %s\n", Bytes(result.BackupFile).c_str());
    }
}

void ReportDryRun(const TransferResult& result) {
    const TransferPaths& paths = result.Paths;
    std::printf("%s: %llu spikes\n", Bytes(paths.PlxFile).c_str(),
                static_cast<unsigned long long>(result.SpikeCount));
    std::printf("%s: %llu records, %llu %s\n", Bytes(paths.IndexFile).c_str(),
                static_cast<unsigned long long>(result.IndexRecordCount),
                static_cast<unsigned long long>(result.SnipCount),
                Bytes(PairedSnipRecords(result)).c_str());
    if (!result.Completed) {
        return;
    }
    if (result.Into == UnitsInto::SortFile) {
        ReportSortFileDryRun(result);
        return;
    }
    std::printf("would write %llu records to a new index %s-XXXXXX (%llu Snip records get "
                "another channel or unit)\n",
                static_cast<unsigned long long>(result.IndexRecordCount),
                Bytes(paths.NewIndex).c_str(),
                static_cast<unsigned long long>(result.ChangedSnipCount));
    if (result.IndexFragmentBytes > 0) {
        std::printf("would leave out the %llu bytes of a cut-short record at the index's end\n",
                    static_cast<unsigned long long>(result.IndexFragmentBytes));
    }
    std::printf("would keep the index as %s and put the new index in its place\n",
                Bytes(result.BackupFile).c_str());
}

// A file or folder that is not what the command needs, as against work that failed on it.
bool IsWrongInput(const TransferResult& result) {
    const int systemError = result.Problem.SystemError();
    switch (result.Stage) {
    case TransferStage::NoTankFolder:
    case TransferStage::NotPlx:
        return true;
    case TransferStage::OpenPlx:
    case TransferStage::OpenIndex:
    case TransferStage::NoDataFile:
        // Missing, a folder, or no file on a disk; not a file the user may not read.
        return systemError == ENOENT || systemError == ENOTDIR || systemError == EISDIR ||
               systemError == ELOOP || systemError == 0;
    default:
        return false;
    }
}

using Outcome = ItemOutcome; // the path as given

using Options = BrindleCliOptions;

void PrintNotes(const std::string& given, const TransferResult& result) {
    for (const wxString& note : result.Notes) {
        std::fprintf(stderr, "brindle-cli: %s: %s\n", given.c_str(), Bytes(note).c_str());
    }
}

void PrintFailure(const TransferResult& result) {
    std::fflush(stdout);
    for (const wxString& line : FailureLines(result)) {
        std::fprintf(stderr, "brindle-cli: %s\n", Bytes(line).c_str());
    }
}

// Not a failure: the file is counted as skipped, and the block is as it was.
void PrintNothingToWrite(const TransferResult& result) {
    std::fflush(stdout);
    std::fprintf(stderr, "brindle-cli: %s\n", Bytes(TransferMessage(result)).c_str());
}

void PrintRestored(const std::string& given, const TransferResult& result) {
    const TransferPaths& paths = result.Paths;
    if (result.Into == UnitsInto::SortFile) {
        std::printf("%s: put %s.backup back as %s", given.c_str(), Bytes(result.TargetFile).c_str(),
                    Bytes(result.TargetFile).c_str());
        if (!result.BackupFile.empty()) {
            std::printf("; the sort file it replaced is kept as %s",
                        Bytes(result.BackupFile).c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
        return;
    }
    std::printf("%s: put %s back as %s", given.c_str(), Bytes(paths.FirstBackup).c_str(),
                Bytes(paths.ChangedIndex).c_str());
    if (!result.BackupFile.empty()) {
        std::printf("; the index it replaced is kept as %s", Bytes(result.BackupFile).c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The batch as brindle-cli runs it: a bar for each transfer, each file's outcome on stdout and
// stderr as it is settled, and the stop signals held off until the file at hand is done.
class ConsoleFrontEnd : public TransferFrontEnd {
public:
    explicit ConsoleFrontEnd(const Options& options) : m_options(options) {}

    ProgressSink& Progress() override { return m_progress; }

    void FileStarting(int ordinal, int count, const wxString&) override {
        if (!m_options.Restore) { // an undo is a few renames: no bar
            m_progress.Start(
                std::string(wxString::Format("File %d out of %d: ", ordinal, count).utf8_str()) +
                m_options.Files[static_cast<size_t>(ordinal - 1)]);
        }
    }

    void FileSettled(const TransferItem& item) override {
        // Paths are printed as they were given, byte for byte.
        const std::string& given = m_options.Files[m_settled++];
        if (item.Fate != TransferFate::Done && item.Fate != TransferFate::Failed &&
            item.Fate != TransferFate::NothingToWrite) {
            return;
        }
        m_progress.End();
        const TransferResult& result = item.Result;
        // The counts, where both files were read whole.
        if (m_options.DryRun && (result.Completed || result.Stage == TransferStage::CountMismatch ||
                                 result.Stage == TransferStage::TimesDiffer)) {
            ReportDryRun(result);
        }
        if (item.Fate == TransferFate::NothingToWrite) {
            PrintNothingToWrite(result);
            return;
        }
        if (!result.Completed) {
            PrintFailure(result);
            return;
        }
        PrintNotes(given, result);
        if (m_options.Restore) {
            PrintRestored(given, result);
        }
    }

    int Interruption() const override { return m_holdOff.Waiting(); }

private:
    const Options& m_options;
    size_t m_settled = 0;
    ConsoleProgress m_progress;
    // Ctrl-C, a terminate or a hang-up waits for the end of the file at hand, and the run ends
    // there with its summary.
    const DeferredSignals m_holdOff;
};

// The closing line, and the exit status: 2 when a failure was the input's (a file or folder
// that is not what it must be), 1 for another failure, 0 when no file failed (a file with no
// spikes to write back is counted as skipped, with its reason).
int Summarise(const Options& options, const TransferBatchReport& batch) {
    std::vector<Outcome> skipped;
    std::vector<Outcome> failed;
    bool wrongInput = false;
    for (size_t n = 0; n < batch.Items.size(); ++n) {
        const TransferItem& item = batch.Items[n];
        const Outcome outcome{options.Files[n], Bytes(item.Reason)};
        if (item.Fate == TransferFate::Failed) {
            failed.push_back(outcome);
            wrongInput = wrongInput || IsWrongInput(item.Result);
        } else if (item.Fate != TransferFate::Done) {
            skipped.push_back(outcome);
        }
    }
    std::fprintf(
        stderr, "%s\n",
        SummaryLine("brindle-cli", batch.Count(TransferFate::Done), skipped, failed).c_str());
    if (failed.empty()) {
        return 0;
    }
    return wrongInput ? kExitUsage : kExitFailed;
}

int TransferFiles(const Options& options) {
    std::vector<wxString> files;
    for (const std::string& given : options.Files) {
        files.push_back(wxString(given.c_str(), wxConvFile));
    }
    TransferBatchOptions batchOptions;
    batchOptions.DryRun = options.DryRun;
    batchOptions.KeepGoing = options.KeepGoing;
    batchOptions.Restore = options.Restore;
    if (options.SortFile) {
        batchOptions.Into = UnitsInto::SortFile;
        batchOptions.SortName = wxString(options.SortName.c_str(), wxConvFile);
    }
    ConsoleFrontEnd frontEnd(options);
    const TransferBatchReport batch = RunTransferBatch(files, batchOptions, frontEnd);
    const int status = Summarise(options, batch);
    if (batch.Interruption != 0) {
        std::fflush(nullptr);
        EndBySignal(batch.Interruption);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    UseUtf8Console();
    UseDesktopFileNameEncoding();
    Options options;
    std::string error;
    if (!ParseBrindleCli(arguments.Count(), arguments.Values(), options, error)) {
        return ReportUsageMistake("brindle-cli", error);
    }
    if (PrintHelpOrVersion("brindle-cli", kBrindleCliUsage, options.Help, options.Version)) {
        return 0;
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "brindle-cli: the toolkit did not start\n");
        return kExitFailed;
    }
    // The engine says every failure itself, with the system's reason; nothing else is logged.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::DisableTimestamp();
    return TransferFiles(options);
}
