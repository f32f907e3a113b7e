// brindle-cli: Brindle's sort-code transfer without a display, for scripts and remote machines.
// The same work file by file, stopping at the first failure; messages go to stderr.

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "ProgramArguments.h"
#include "copier/SortCodeTransfer.h"
#include "progress/ProgressSink.h"
#include "tank/BlockFolder.h"
#include "tank/FileNameEncoding.h"

#ifndef BRINDLE_VERSION
#define BRINDLE_VERSION "unknown"
#endif

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: brindle-cli [--dry-run] FILE.plx...\n"
    "\n"
    "Copies the unit and channel of every spike in each sorted PLX file into the Snip records\n"
    "of its tank block's index (.tsq). The PLX file must lie beside the block folder whose name\n"
    "it bears, as Vorlend writes it. The new index replaces the old one only when the spike\n"
    "counts agree; the old index is kept as <index>.orig the first time and as <index>.backup\n"
    "after that. Files are done in the order given; the first failure stops the run.\n"
    "\n"
    "  --dry-run   read both files and compare, report the counts and what would be written,\n"
    "              and change nothing\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 when every file was done, 1 at the first file that failed, 2 for a wrong\n"
    "command line.\n";

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Progress on stderr: a bar redrawn in place on a terminal, otherwise one line per file.
class ConsoleProgress : public ProgressSink {
public:
    ConsoleProgress() : m_terminal(isatty(STDERR_FILENO) == 1) {}

    void StartFile(int ordinal, int count, const wxString& name) {
        m_title = wxString::Format("File %d out of %d: ", ordinal, count) + name;
        if (m_terminal) {
            LastPercent = 0; // the bar starts empty, though the rule keeps the last file's figure
            Draw(0);
        } else {
            std::fprintf(stderr, "%s\n", Utf8(m_title).c_str());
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
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", Utf8(m_title).c_str(),
                     std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), percent);
        std::fflush(stderr);
    }

    bool m_terminal;
    wxString m_title;
};

void ReportDryRun(const TransferResult& result) {
    const TransferPaths& paths = result.Paths;
    std::printf("%s: %llu spikes\n", Utf8(paths.PlxFile).c_str(),
                static_cast<unsigned long long>(result.SpikeCount));
    std::printf("%s: %llu records, %llu Snip records\n", Utf8(paths.IndexFile).c_str(),
                static_cast<unsigned long long>(result.IndexRecordCount),
                static_cast<unsigned long long>(result.SnipCount));
    if (!result.Completed) {
        return;
    }
    std::printf("would write %llu records to %s (%llu Snip records get another channel or unit)\n",
                static_cast<unsigned long long>(result.IndexRecordCount),
                Utf8(paths.NewIndex).c_str(),
                static_cast<unsigned long long>(result.ChangedSnipCount));
    if (result.IndexFragmentBytes > 0) {
        std::printf("would leave out the %llu bytes of a cut-short record at the index's end\n",
                    static_cast<unsigned long long>(result.IndexFragmentBytes));
    }
    std::printf("would keep the index as %s and put the new index in its place\n",
                Utf8(result.BackupPath).c_str());
}

} // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    argc = arguments.Count();
    argv = arguments.Values();
    UseUtf8Console();
    UseDesktopFileNameEncoding();
    bool dryRun = false;
    std::vector<wxString> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!optionsEnded && argument == "--version") {
            std::printf("brindle-cli %s\n", BRINDLE_VERSION);
            return 0;
        } else if (!optionsEnded && argument == "--dry-run") {
            dryRun = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "brindle-cli: unknown option %s\n\n%s", argument.c_str(), kUsage);
            return kExitUsage;
        } else {
            files.push_back(wxString(argv[i], wxConvFile));
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "brindle-cli: no PLX file given\n\n%s", kUsage);
        return kExitUsage;
    }

    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "brindle-cli: the toolkit did not start\n");
        return kExitFailed;
    }
    // The toolkit's own file messages ("can't open file ...") carry the system's reason.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::DisableTimestamp();

    ConsoleProgress progress;
    TransferOptions options;
    options.DryRun = dryRun;
    const int count = static_cast<int>(files.size());
    for (int n = 1; n <= count; ++n) {
        const wxString& file = files[static_cast<size_t>(n - 1)];
        progress.StartFile(n, count, DisplayNameOf(file));
        const TransferResult result = TransferSortCodes(file, progress, options);
        progress.EndFile();
        if (dryRun && result.Failure != TransferFailure::TankFolder &&
            result.Failure != TransferFailure::PlxFile &&
            result.Failure != TransferFailure::IndexFile) {
            ReportDryRun(result);
        }
        if (!result.Completed) {
            std::fflush(stdout);
            std::fprintf(stderr, "brindle-cli: %s\n", Utf8(result.Message).c_str());
            return kExitFailed;
        }
    }
    return 0;
}
