// vorlend-cli: Vorlend's conversion of tank blocks into PLX files without a display, for
// scripts and remote machines. It chooses stores and scaling from its options where Vorlend
// asks in its dialog, and writes the same files.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/debug.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "SummaryLine.h"
#include "VorlendCliOptions.h"
#include "engine/conversion/BlockScan.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/PlxOutputFile.h"
#include "engine/progress/ProgressSink.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/DiskFile.h"
#include "platform/FileNameEncoding.h"
#include "platform/PathNormalisation.h"
#include "platform/ProgramArguments.h"
#include "platform/TemporaryFileGuard.h"

#ifndef VORLEND_VERSION
#define VORLEND_VERSION "unknown"
#endif

namespace {

constexpr int kExitNotConverted = 1;
constexpr int kExitUsage = 2;

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Text for the terminal: the paths in it as their bytes on disk, the rest as UTF-8.
std::string Shown(const wxString& text) {
    std::string bytes = FileNameBytes(text);
    return bytes.empty() && !text.empty() ? Utf8(text) : bytes;
}

// A store code as typed and shown: its bytes up to the first zero.
std::string CodeText(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4 && (code >> (8 * i)) & 0xFF; ++i) {
        text += static_cast<char>((code >> (8 * i)) & 0xFF);
    }
    return text;
}

const char* KindName(StoreKind kind) {
    switch (kind) {
    case StoreKind::Spike:
        return "spike";
    case StoreKind::Event:
        return "event";
    case StoreKind::Lfp:
        return "lfp";
    default:
        return "other";
    }
}

std::string FormatName(int32_t format) {
    switch (format) {
    case 0:
        return "float32";
    case 1:
        return "int32";
    case 2:
        return "int16";
    case 3:
        return "int8";
    default:
        return "format " + std::to_string(format);
    }
}

// Channels as ranges: 1-4,7.
template <typename AscendingChannels> std::string ChannelRanges(const AscendingChannels& channels) {
    std::string text;
    for (auto it = channels.begin(); it != channels.end();) {
        const uint16_t first = *it;
        uint16_t last = first;
        while (++it != channels.end() && *it == last + 1) {
            last = *it;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(first);
        if (last != first) {
            text += '-';
            text += std::to_string(last);
        }
    }
    return text.empty() ? "none" : text;
}

// Progress on stderr: a bar redrawn in place on a terminal, otherwise one line per block.
class ConsoleProgress : public ProgressSink {
public:
    ConsoleProgress() : m_terminal(isatty(STDERR_FILENO) == 1) {}

    void StartBlock(int ordinal, int count, const wxString& name) {
        m_title = Shown(wxString::Format("Block %d of %d: ", ordinal, count) + name);
        if (m_terminal) {
            // The bar starts empty, though the rule keeps the last block's figure.
            LastPercent = 0;
            Draw();
        } else {
            std::fprintf(stderr, "%s\n", m_title.c_str());
        }
    }

    void EndBlock() { BreakLine(); }

    // Ends a bar line so that a message can stand on its own line.
    void BreakLine() {
        if (m_terminal && m_barShown) {
            std::fputc('\n', stderr);
            m_barShown = false;
        }
    }

protected:
    void ShowFilePercent(int32_t percent) override {
        LastPercent = percent;
        if (m_terminal) {
            Draw();
        }
    }

private:
    void Draw() {
        constexpr int kWidth = 30;
        const int filled = LastPercent * kWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", m_title.c_str(),
                     std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), LastPercent);
        std::fflush(stderr);
        m_barShown = true;
    }

    bool m_terminal;
    bool m_barShown = false;
    std::string m_title;
};

// Failed checks become warnings on stderr. A check that fails for many records of a block is
// shown once and counted, so a large block does not bury the other messages.
class CheckWarnings {
public:
    static void Install(ConsoleProgress& progress) {
        s_progress = &progress;
        wxSetAssertHandler(Handle);
    }

    // Tells how often the checks shown during the block failed in all.
    static void EndBlock() {
        for (const auto& [condition, count] : s_counts) {
            if (count > 1) {
                std::fprintf(stderr,
                             "vorlend-cli: warning: check \"%s\" failed %llu times in all\n",
                             condition.c_str(), count);
            }
        }
        s_counts.clear();
    }

private:
    static void Handle(const wxString& file, int line, const wxString& function,
                       const wxString& condition, const wxString&) {
        const std::string text = Utf8(condition);
        if (s_counts[text]++ > 0) {
            return;
        }
        s_progress->BreakLine();
        std::fprintf(stderr, "vorlend-cli: warning: failed check \"%s\" in %s (%s:%d)\n",
                     text.c_str(), Utf8(function).c_str(), Utf8(file).c_str(), line);
    }

    static inline ConsoleProgress* s_progress = nullptr;
    static inline std::map<std::string, unsigned long long> s_counts;
};

// At most this many stores of other types are named; an index that names more is not what a
// recording makes, and naming them all would bury the listing.
constexpr size_t kUnofferedStoresNamed = 16;

void PrintListing(const wxString& block, const BlockIndexScan& scan) {
    std::printf("Block %s\n\n", Shown(block).c_str());
    std::printf("%-6s %-6s %-9s %12s %10s  %s\n", "store", "kind", "format", "rate (Hz)", "records",
                "channels");
    for (const auto& [code, store] : scan.Stores) {
        std::printf("%-6s %-6s %-9s %12.7g %10llu  %s\n", CodeText(code).c_str(),
                    KindName(StoreKindOf(store.Info.Type)), FormatName(store.Info.Format).c_str(),
                    static_cast<double>(store.Info.Frequency),
                    static_cast<unsigned long long>(store.RecordCount),
                    ChannelRanges(store.Channels).c_str());
    }
    if (scan.Stores.empty()) {
        std::printf("(no snippet, strobe or stream stores)\n");
    }
    const std::vector<StoreInfo>& unoffered = scan.UnofferedStores;
    if (unoffered.size() > kUnofferedStoresNamed) {
        std::printf("\nStores of other types, not offered: %zu\n", unoffered.size());
    } else if (!unoffered.empty()) {
        std::vector<uint32_t> codes;
        for (const StoreInfo& store : unoffered) {
            codes.push_back(store.Code);
        }
        std::sort(codes.begin(), codes.end());
        std::string names;
        for (uint32_t code : codes) {
            names += (names.empty() ? "" : ", ") + CodeText(code);
        }
        std::printf("\nStores of other types, not offered: %s\n", names.c_str());
    }
    std::printf("\nChannels: %s\n", ChannelRanges(scan.Channels).c_str());
    // What the options dialog would choose: the first offered store of each kind in code order.
    std::printf("Chosen by default:");
    for (StoreKind kind : {StoreKind::Spike, StoreKind::Event, StoreKind::Lfp}) {
        const auto first =
            std::find_if(scan.Stores.begin(), scan.Stores.end(), [&](const auto& store) {
                return StoreKindOf(store.second.Info.Type) == kind;
            });
        const uint32_t code = first == scan.Stores.end() ? 0 : first->first;
        std::printf(" %s %s", KindName(kind), code ? CodeText(code).c_str() : "none");
    }
    std::printf("\n");
}

// The store an option names, checked against the block; false with a message when it has none
// of that code and kind.
bool ChooseStore(const StoreOption& option, StoreKind kind, const char* kindWords,
                 const StoreCatalog& stores, StoreInfo& store, std::string& error) {
    switch (option.Mode) {
    case StoreOption::Choice::None:
        store = StoreInfo{};
        return true;
    case StoreOption::Choice::First:
        store = FirstStoreOfKind(stores, kind);
        return true;
    case StoreOption::Choice::Code:
        break;
    }
    const StoreInfo* found = stores.Find(option.Code);
    if (found != nullptr && StoreKindOf(found->Type) == kind) {
        store = *found;
        return true;
    }
    std::string known;
    for (const auto& [code, info] : stores.Offered()) {
        if (StoreKindOf(info.Type) == kind) {
            known += (known.empty() ? "" : ", ") + CodeText(code);
        }
    }
    error =
        "the block has no " + std::string(kindWords) + " store '" + option.Text + "' (" +
        (known.empty() ? "it has none" : "its " + std::string(kindWords) + " stores: " + known) +
        ")";
    return false;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "vorlend-cli: %s\nTry 'vorlend-cli --help'.\n", message.c_str());
    return kExitUsage;
}

// Input that cannot be converted as asked: said before anything is written.
int BadInput(const std::string& message) {
    std::fprintf(stderr, "vorlend-cli: %s\n", message.c_str());
    return kExitUsage;
}

// Why a folder cannot be a block, or an empty text when it holds both files.
std::string MissingBlockFiles(const wxString& tsq, const wxString& tev) {
    if (tsq.empty() && tev.empty()) {
        return "it has no .tsq index or .tev data file";
    }
    if (tsq.empty()) {
        return "it has no .tsq index file";
    }
    return tev.empty() ? "it has no .tev data file" : "";
}

// The toolkit's own messages ("can't open file ...", with the system's reason) on stderr, with
// the paths in them as they lie on disk. It keeps the last system error they reported, for the
// failure that follows.
class StderrLog : public wxLog {
public:
    static inline ConsoleProgress* Progress = nullptr;

    // The failure as the user reads it, with the system's reason for it when a system call
    // failed since the last time and the text does not say why yet.
    static std::string WithSystemReason(const wxString& failure) {
        std::string text = Shown(failure);
        if (s_systemError != 0) {
            const std::string reason = Utf8(wxSysErrorMsgStr(s_systemError));
            if (text.find(reason) == std::string::npos) {
                text += " (" + reason + ")";
            }
        }
        s_systemError = 0;
        return text;
    }

    static void ForgetSystemError() { s_systemError = 0; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override {
        wxUIntPtr code = 0;
        if (info.GetNumValue(wxLOG_KEY_SYS_ERROR_CODE, &code)) {
            s_systemError = static_cast<int>(code);
        }
        wxLog::DoLogRecord(level, message, info);
    }

    void DoLogText(const wxString& message) override {
        if (Progress) {
            Progress->BreakLine();
        }
        std::fprintf(stderr, "%s\n", Shown(message).c_str());
    }

private:
    static inline int s_systemError = 0;
};

// What became of each item of a batch, told as it happens and once more in one closing line.
class BatchOutcome {
public:
    void Done() { ++m_done; }

    // Not converted, for a reason that is no fault: a folder of the tank that is not a block
    // (which is no item of the batch and leaves the exit status alone), or a block whose PLX
    // file exists (which was asked for and not done).
    void Skipped(const wxString& folder, const std::string& reason, bool counts) {
        std::fprintf(stderr, "vorlend-cli: %s: skipped: %s\n", Shown(folder).c_str(),
                     reason.c_str());
        m_skipped.push_back({Shown(folder), reason});
        m_notDone = m_notDone || counts;
    }

    void Failed(const wxString& folder, const std::string& reason) {
        std::fprintf(stderr, "vorlend-cli: %s: not converted: %s\n", Shown(folder).c_str(),
                     reason.c_str());
        m_failed.push_back({Shown(folder), reason});
        m_notDone = true;
    }

    void PrintSummary() const {
        std::fprintf(
            stderr, "%s\n",
            SummaryLine("vorlend-cli", static_cast<size_t>(m_done), m_skipped, m_failed).c_str());
    }

    int ExitStatus() const { return m_notDone ? kExitNotConverted : 0; }

private:
    int m_done = 0;
    bool m_notDone = false;
    std::vector<ItemOutcome> m_skipped;
    std::vector<ItemOutcome> m_failed;
};

// The folder cannot be listed: said with the system's reason, empty when it can.
std::string UnreadableFolder(const wxString& folder) {
    long error = 0;
    return CanListFolder(folder, error) ? std::string() : Utf8(wxSysErrorMsgStr(error));
}

// The tank's direct, non-hidden sub-folders in listing order, blocks or not.
std::vector<wxString> TankSubFolders(const wxString& tank) {
    std::vector<wxString> folders;
    wxLogNull quiet;
    wxDir dir(tank);
    wxString name;
    for (bool found = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); found;
         found = dir.GetNext(&name)) {
        // A root ("/", "C:\\") ends with its separator already.
        const bool root = !tank.empty() && wxFileName::IsPathSeparator(tank.Last());
        folders.push_back(root ? tank + name : tank + wxFileName::GetPathSeparator() + name);
    }
    return folders;
}

} // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    argc = arguments.Count();
    argv = arguments.Values();
    UseUtf8Console();
    RemoveTemporaryFileOnStopSignals();
    UseDesktopFileNameEncoding();
    VorlendCliOptions options;
    std::string error;
    if (!ParseVorlendCli(argc, argv, options, error)) {
        return Usage(error);
    }
    if (options.Help) {
        std::fputs(kVorlendCliUsage, stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("vorlend-cli %s\n", VORLEND_VERSION);
        return 0;
    }

    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "vorlend-cli: the toolkit did not start\n");
        return kExitNotConverted;
    }
    delete wxLog::SetActiveTarget(new StderrLog);
    wxLog::DisableTimestamp();

    // Everything about the input is settled before anything is written. "." and ".." are taken
    // as the system takes them, and the PLX file and the tank follow from the folder they name.
    const wxString block = NormalisePath(wxString(options.BlockFolder.c_str(), *wxConvFileName));
    if (!wxFileName::DirExists(block)) {
        if (DiskEntryExists(block)) { // a dangling link counts, as it is there
            return BadInput("not a folder: " + options.BlockFolder);
        }
        // Missing, or on a path the system will not follow (a folder that may not be searched,
        // a file taken for a folder): the system says which.
        long folderError = 0;
        if (CanListFolder(block, folderError) || IsMissingError(folderError)) {
            return BadInput("no such folder: " + options.BlockFolder);
        }
        return BadInput("cannot open the folder " + options.BlockFolder + ": " +
                        Utf8(wxSysErrorMsgStr(folderError)));
    }
    // A folder that cannot be listed would look like one without an index.
    if (const std::string reason = UnreadableFolder(block); !reason.empty()) {
        return BadInput("cannot read the folder " + Shown(block) + ": " + reason);
    }
    const wxString tsq = FindFirstBlockFile(block, "*.tsq");
    const wxString tev = FindFirstBlockFile(block, "*.tev");
    if (tsq.empty() || tev.empty()) {
        return BadInput(Shown(block) + " is not a tank block: " + MissingBlockFiles(tsq, tev));
    }
    StderrLog::ForgetSystemError();
    const BlockIndexScan scan = ScanBlockIndex(tsq);
    if (!scan.Opened || scan.ReadFailed) {
        return BadInput(StderrLog::WithSystemReason("cannot read the index " + tsq));
    }
    if (options.List) {
        PrintListing(block, scan);
        return 0;
    }
    ConversionSettings settings;
    StoreCatalog stores;
    MergeBlockScan(scan, stores, settings.ChannelSelection);

    settings.BlockPath = block;
    if (!ChooseStore(options.Spike, StoreKind::Spike, "snippet", stores, settings.SpikeStore,
                     error) ||
        !ChooseStore(options.Event, StoreKind::Event, "strobe", stores, settings.EventStore,
                     error) ||
        !ChooseStore(options.Lfp, StoreKind::Lfp, "stream", stores, settings.LfpStore, error)) {
        return BadInput(error);
    }
    if (settings.SpikeStore.Code == 0 && settings.EventStore.Code == 0 &&
        settings.LfpStore.Code == 0) {
        return BadInput(
            "nothing to export: no snippet, strobe or stream store is chosen (see --list)");
    }
    if (options.Channels) {
        for (auto& [channel, selected] : settings.ChannelSelection) {
            selected = false;
        }
        for (const auto& [first, last] : *options.Channels) {
            for (uint32_t channel = first; channel <= last; ++channel) {
                settings.ChannelSelection[static_cast<uint16_t>(channel)] = true;
            }
        }
    }
    settings.ConvertAllBlocks = options.AllBlocks;
    settings.IncludeWaveforms = !options.NoWaveforms;
    settings.ScaleFactor = options.ScaleFactor.value_or(settings.ScaleFactor);
    settings.MaxPreampMillivolts =
        options.MaxPreampMillivolts.value_or(settings.MaxPreampMillivolts);
    settings.AdcBits = options.AdcBits.value_or(settings.AdcBits);
    if (options.SpikeSorter) {
        settings.SpikeSorter = wxString::FromUTF8(options.SpikeSorter->c_str());
    }

    ConsoleProgress progress;
    StderrLog::Progress = &progress;
    CheckWarnings::Install(progress);
    BatchOutcome outcome;

    // The blocks to convert. Of a tank, every sub-folder is named: the blocks are converted, and
    // a folder that is not a block is said to be skipped and why.
    std::vector<wxString> blocks;
    if (options.AllBlocks) {
        const wxString tank = TankFolderOf(block);
        if (const std::string reason = UnreadableFolder(tank); !reason.empty()) {
            return BadInput("cannot read the tank folder " + Shown(tank) + ": " + reason);
        }
        for (const wxString& folder : TankSubFolders(tank)) {
            if (const std::string reason = UnreadableFolder(folder); !reason.empty()) {
                outcome.Failed(folder, "cannot read the folder: " + reason);
                continue;
            }
            const std::string missing = MissingBlockFiles(FindFirstBlockFile(folder, "*.tsq"),
                                                          FindFirstBlockFile(folder, "*.tev"));
            if (!missing.empty()) {
                outcome.Skipped(folder, "not a block: " + missing, false);
                continue;
            }
            blocks.push_back(folder);
        }
    } else {
        blocks.push_back(block);
    }

    const int count = static_cast<int>(blocks.size());
    for (int n = 1; n <= count; ++n) {
        const wxString& folder = blocks[static_cast<size_t>(n - 1)];
        settings.TsqPath = FindFirstBlockFile(folder, "*.tsq");
        settings.TevPath = FindFirstBlockFile(folder, "*.tev");
        settings.PlxPath = PlxPathForBlock(folder);
        if (settings.TsqPath.empty() || settings.TevPath.empty()) {
            // Changed since it was listed.
            outcome.Failed(folder, "not a block any more: " +
                                       MissingBlockFiles(settings.TsqPath, settings.TevPath));
            continue;
        }
        // No --overwrite can put a PLX file where a folder is.
        if (const wxString refusal = PlxOutputFile::FolderInTheWay(settings.PlxPath);
            !refusal.empty()) {
            outcome.Failed(folder, Shown(refusal));
            continue;
        }
        // What a run killed outright (never one still running) left behind goes first.
        for (const wxString& leftover : PlxOutputFile::RemoveLeftovers(settings.PlxPath)) {
            std::fprintf(stderr, "vorlend-cli: removed %s, left by a conversion that was killed\n",
                         Shown(leftover).c_str());
        }
        if (!options.Overwrite &&
            (wxFileName::Exists(settings.PlxPath) || wxFileName(settings.PlxPath).IsDir())) {
            outcome.Skipped(
                folder, Shown(settings.PlxPath) + " already exists, and --overwrite was not given",
                true);
            continue;
        }
        progress.StartBlock(n, count, DisplayNameOf(folder));
        StderrLog::ForgetSystemError();
        const ConversionResult result = ConvertBlock(settings, progress);
        progress.EndBlock();
        CheckWarnings::EndBlock();
        if (result.Completed) {
            outcome.Done();
            std::printf("%s\n", Shown(settings.PlxPath).c_str());
            std::fflush(stdout);
        } else {
            outcome.Failed(folder, StderrLog::WithSystemReason(result.Failure));
        }
    }
    if (options.AllBlocks && count == 0) {
        std::fprintf(stderr, "vorlend-cli: no block folder found in %s\n",
                     Shown(TankFolderOf(block)).c_str());
    }
    outcome.PrintSummary();
    return options.AllBlocks && count == 0 ? kExitNotConverted : outcome.ExitStatus();
}
