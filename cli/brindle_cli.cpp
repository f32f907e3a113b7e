// brindle-cli: Brindle's sort-code transfer without a display, for scripts and remote machines.
// The same work file by file, stopping at the first failure unless told to go on; messages go
// to stderr, and a batch ends with one summary line there.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "SummaryLine.h"
#include "engine/progress/ProgressSink.h"
#include "engine/transfer/IndexRestore.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "platform/DeferredSignals.h"
#include "platform/FileNameEncoding.h"
#include "platform/ProgramArguments.h"

#ifndef BRINDLE_VERSION
#define BRINDLE_VERSION "unknown"
#endif

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: brindle-cli [--dry-run] [--keep-going] FILE.plx...\n"
    "       brindle-cli --restore [--keep-going] FILE.plx|BLOCK-FOLDER...\n"
    "\n"
    "Copies the unit and channel of every spike in each sorted PLX file into the Snip records\n"
    "of its tank block's index (.tsq). The PLX file must lie beside the block folder whose name\n"
    "it bears, as Vorlend writes it. The new index replaces the old one only when the spike\n"
    "counts agree; the old index is kept as <index>.orig the first time and as <index>.backup\n"
    "after that. Files are done in the order given; the first failure stops the run. A block\n"
    "is changed by one run at a time: a run that finds another one changing it fails at once.\n"
    "\n"
    "  --dry-run     read both files and compare, report the counts and what would be written,\n"
    "                and change nothing\n"
    "  --keep-going  go on with the next file after a file that failed\n"
    "  --restore     undo: put each block's index as recorded (<index>.orig) back in place,\n"
    "                keeping the index it replaces as <index>.backup\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 when every file was done, 1 when a file failed, 2 for a wrong command line\n"
    "or a file or folder that is not what it must be (missing, not a PLX file beside its block,\n"
    "a block without its index). The last line on stderr sums up the run.\n";

// The bytes of a text that holds paths, as the paths lie on disk.
std::string Bytes(const wxString& text) {
    return FileNameBytes(text);
}

// Progress on stderr: a bar redrawn in place on a terminal, otherwise one line per file.
class ConsoleProgress : public ProgressSink {
public:
    ConsoleProgress() : m_terminal(isatty(STDERR_FILENO) == 1) {}

    void StartFile(int ordinal, int count, const std::string& name) {
        m_title =
            std::string(wxString::Format("File %d out of %d: ", ordinal, count).utf8_str()) + name;
        if (m_terminal) {
            LastPercent = 0; // the bar starts empty, though the rule keeps the last file's figure
            Draw(0);
        } else {
            std::fprintf(stderr, "%s\n", m_title.c_str());
        }
    }

    void EndFile() {
        if (m_terminal) {
            std::fputc('\n', stderr);
        }
    }

protected:
    void ShowFilePercent(int32_t percent) override {
        if (m_terminal) {
            Draw(percent);
        }
    }

private:
    void Draw(int32_t percent) {
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", m_title.c_str(),
                     std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), percent);
        std::fflush(stderr);
    }

    bool m_terminal;
    std::string m_title;
};

void ReportDryRun(const TransferResult& result) {
    const TransferPaths& paths = result.Paths;
    std::printf("%s: %llu spikes\n", Bytes(paths.PlxFile).c_str(),
                static_cast<unsigned long long>(result.SpikeCount));
    std::printf("%s: %llu records, %llu Snip records\n", Bytes(paths.IndexFile).c_str(),
                static_cast<unsigned long long>(result.IndexRecordCount),
                static_cast<unsigned long long>(result.SnipCount));
    if (!result.Completed) {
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
                Bytes(result.BackupPath).c_str());
}

// A file or folder that is not what the command needs, as against work that failed on it.
bool IsWrongInput(const TransferResult& result) {
    switch (result.Failure) {
    case TransferFailure::TankFolder:
        return true;
    case TransferFailure::PlxFile:
    case TransferFailure::IndexFile:
        // Missing, a folder, or no file on a disk; not a file the user may not read.
        return result.SystemError == ENOENT || result.SystemError == ENOTDIR ||
               result.SystemError == EISDIR || result.SystemError == ELOOP ||
               result.SystemError == 0;
    default:
        return false;
    }
}

using Outcome = ItemOutcome; // the path as given

struct Options {
    bool DryRun = false;
    bool KeepGoing = false;
    bool Restore = false;
    std::vector<std::string> Files;
};

// Reads the command line; false (after saying why) for a wrong one.
bool ParseCommandLine(int argc, char** argv, Options& options, int& exitStatus) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.Files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            exitStatus = 0;
            return false;
        } else if (argument == "--version") {
            std::printf("brindle-cli %s\n", BRINDLE_VERSION);
            exitStatus = 0;
            return false;
        } else if (argument == "--dry-run") {
            options.DryRun = true;
        } else if (argument == "--keep-going") {
            options.KeepGoing = true;
        } else if (argument == "--restore") {
            options.Restore = true;
        } else {
            std::fprintf(stderr, "brindle-cli: unknown option %s\n\n%s", argument.c_str(), kUsage);
            exitStatus = kExitUsage;
            return false;
        }
    }
    const char* mistake = nullptr;
    if (options.Files.empty()) {
        mistake = options.Restore ? "no PLX file or block folder given" : "no PLX file given";
    } else if (options.Restore && options.DryRun) {
        mistake = "--restore and --dry-run do not go together";
    }
    if (mistake) {
        std::fprintf(stderr, "brindle-cli: %s\n\n%s", mistake, kUsage);
        exitStatus = kExitUsage;
        return false;
    }
    return true;
}

void PrintNotes(const std::string& given, const TransferResult& result) {
    for (const wxString& note : result.Notes) {
        std::fprintf(stderr, "brindle-cli: %s: %s\n", given.c_str(), Bytes(note).c_str());
    }
}

void PrintFailure(const TransferResult& result) {
    std::fflush(stdout);
    std::fprintf(stderr, "brindle-cli: %s\n", Bytes(result.Message).c_str());
    if (result.Failure == TransferFailure::SpikeCountMismatch) {
        std::fprintf(stderr, "brindle-cli: %s\n", Bytes(result.Reason).c_str());
    }
}

void PrintSummary(size_t done, const std::vector<Outcome>& skipped,
                  const std::vector<Outcome>& failed) {
    std::fprintf(stderr, "%s\n", SummaryLine("brindle-cli", done, skipped, failed).c_str());
}

} // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    argc = arguments.Count();
    argv = arguments.Values();
    UseUtf8Console();
    UseDesktopFileNameEncoding();
    Options options;
    int exitStatus = 0;
    if (!ParseCommandLine(argc, argv, options, exitStatus)) {
        return exitStatus;
    }

    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "brindle-cli: the toolkit did not start\n");
        return kExitFailed;
    }
    // The engine says every failure itself, with the system's reason; nothing else is logged.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::DisableTimestamp();

    ConsoleProgress progress;
    TransferOptions transferOptions;
    transferOptions.DryRun = options.DryRun;
    const int count = static_cast<int>(options.Files.size());
    size_t done = 0;
    std::vector<Outcome> skipped;
    std::vector<Outcome> failed;
    bool wrongInput = false;
    // Ctrl-C, a terminate or a hang-up waits for the end of the file at hand, and the run ends
    // there with its summary.
    const DeferredSignals holdOff;
    int interruption = 0;
    for (int n = 1; n <= count; ++n) {
        const std::string& given = options.Files[static_cast<size_t>(n - 1)];
        if (interruption) {
            skipped.push_back({given, "not tried after an interruption"});
            continue;
        }
        if (!failed.empty() && !options.KeepGoing) {
            skipped.push_back({given, "not tried after a failure"});
            continue;
        }
        const wxString file(given.c_str(), wxConvFile);
        TransferResult result;
        if (options.Restore) {
            result = RestoreOriginalIndex(file);
        } else {
            progress.StartFile(n, count, given);
            result = TransferSortCodes(file, progress, transferOptions);
            progress.EndFile();
        }
        // The counts, where both files were read whole.
        if (options.DryRun &&
            (result.Completed || result.Failure == TransferFailure::SpikeCountMismatch)) {
            ReportDryRun(result);
        }
        interruption = holdOff.Waiting();
        if (!result.Completed) {
            PrintFailure(result);
            failed.push_back({given, Bytes(result.Reason)});
            wrongInput = wrongInput || IsWrongInput(result);
            continue;
        }
        ++done;
        PrintNotes(given, result);
        if (options.Restore) {
            const TransferPaths& paths = result.Paths;
            std::printf("%s: put %s back as %s", given.c_str(), Bytes(paths.FirstBackup).c_str(),
                        Bytes(paths.ChangedIndex).c_str());
            if (!result.BackupPath.empty()) {
                std::printf("; the index it replaced is kept as %s",
                            Bytes(result.BackupPath).c_str());
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    PrintSummary(done, skipped, failed);
    if (interruption) {
        std::fflush(nullptr);
        EndBySignal(interruption);
    }
    if (failed.empty()) {
        return 0;
    }
    return wrongInput ? kExitUsage : kExitFailed;
}
