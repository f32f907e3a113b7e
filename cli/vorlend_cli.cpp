// vorlend-cli: Vorlend's conversion of tank blocks into PLX files without a display, for
// scripts and remote machines. It chooses stores and scaling from its options where Vorlend
// asks in its dialog, runs Vorlend's batch, and writes the same files.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "base/Version.h"
#include "cli/BlockListing.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleProgress.h"
#include "cli/SummaryLine.h"
#include "cli/VorlendCliOptions.h"
#include "engine/batch/BatchReport.h"
#include "engine/batch/BlockFolderCheck.h"
#include "engine/batch/ConversionBatch.h"
#include "engine/batch/ProblemWords.h"
#include "engine/conversion/BlockScan.h"
#include "engine/conversion/StoreChoiceCheck.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/StoreCode.h"
#include "platform/FileNameEncoding.h"
#include "platform/FileSystem.h"
#include "platform/PathNormalisation.h"
#include "platform/ProgramArguments.h"
#include "platform/TemporaryFileGuard.h"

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

// A line for the terminal as one sentence, with its full stop, as every line of vorlend-cli and
// of Vorlend's report ends.
std::string Sentence(std::string line) {
    if (!line.empty() && line.back() != '.') {
        line += '.';
    }
    return line;
}

// Each line on stderr is a sentence, told with the block it is about as the desktop's box and
// report tell it.
void Warn(const wxString& text) {
    std::fprintf(stderr, "vorlend-cli: warning: %s\n", Sentence(Shown(text)).c_str());
}

// The first failure of each check of a block becomes a warning on stderr (the batch counts the
// repeats, which are told when the block ends), so a large block does not bury the other
// messages. Each says, in words, what went wrong in which block and file, then the check's own
// text.
class CheckWarnings {
public:
    static void Install(ConsoleProgress& progress) {
        s_progress = &progress;
        wxSetAssertHandler(Handle);
    }

    // Tells how often the checks that failed during the block failed in all.
    static void TellCounts(const BlockReport& block) {
        for (const FailedCheckTally::Check& check : block.Checks) {
            if (check.Count > 1) {
                Warn(CountedFailedCheckSentence(check.Id, check.Count, block.Name));
            }
        }
    }

private:
    static void Handle(const wxString&, int, const wxString& function, const wxString& condition,
                       const wxString& message) {
        s_progress->BreakLine();
        const FailedCheckTally* tally = FailedCheckTally::Current();
        const FailedCheckSubject subject = tally ? tally->Subject() : FailedCheckSubject{};
        FailedCheckId id;
        const wxString words =
            FailedCheckOfKey(message, id)
                ? FailedCheckSentence(id, subject) + " (" + FileOfCheck(id, subject) + ")"
                : wxString("the toolkit found something that should not happen");
        Warn((subject.Block.empty() ? wxString() : subject.Block + ": ") + words + "; check \"" +
             condition + "\" in " + function);
    }

    static inline ConsoleProgress* s_progress = nullptr;
};

// The store with the option's code, checked against the block; false with a message when it
// has no such store to choose: none of that code and kind, a scalar store, or the offsets of an
// epoc, which come with its onset store.
bool FindStore(const StoreOption& option, StoreKind kind, const char* kindWords,
               const StoreCatalog& stores, StoreInfo& store, std::string& error) {
    const StoreInfo* found = stores.Find(option.Code);
    if (found != nullptr && StoreKindOf(found->Type) == kind) {
        if (const StoreInfo* onsets = stores.OnsetStoreOf(*found)) {
            const std::string onsetName = StoreCodeBytes(onsets->Code);
            error = "'" + option.Text + "' holds the offsets of the epoc " + onsetName +
                    ", which come with it: choose " + onsetName;
            return false;
        }
        store = *found;
        return true;
    }
    std::string known;
    for (const StoreInfo& info : stores.Choices(kind)) {
        known += (known.empty() ? "" : ", ") + StoreCodeBytes(info.Code);
    }
    const bool scalar = found != nullptr && StoreKindOf(found->Type) == StoreKind::Scalar;
    error =
        "the block has no " + std::string(kindWords) + " store '" + option.Text + "' (" +
        (scalar ? "it is a scalar store, which no PLX channel holds; " : "") +
        (known.empty() ? "it has none" : "its " + std::string(kindWords) + " stores: " + known) +
        ")";
    return false;
}

// The store an option names; false with a message when the block has no such store to choose.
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
    return FindStore(option, kind, kindWords, stores, store, error);
}

// The strobe stores --event names, in its order; false with a message for the first the block
// has not to choose.
bool ChooseEventStores(const StoreListOption& option, const StoreCatalog& stores,
                       std::vector<StoreInfo>& chosen, std::string& error) {
    chosen.clear();
    switch (option.Mode) {
    case StoreOption::Choice::None:
        return true;
    case StoreOption::Choice::First:
        if (const StoreInfo first = FirstStoreOfKind(stores, StoreKind::Event); first.Code != 0) {
            chosen.push_back(first);
        }
        return true;
    case StoreOption::Choice::Code:
        break;
    }
    for (const StoreOption& named : option.Stores) {
        StoreInfo store;
        if (!FindStore(named, StoreKind::Event, "strobe", stores, store, error)) {
            return false;
        }
        chosen.push_back(store);
    }
    return true;
}

// Input that cannot be converted as asked: said before anything is written.
int BadInput(const std::string& message) {
    std::fprintf(stderr, "vorlend-cli: %s\n", Sentence(message).c_str());
    return kExitUsage;
}

// The toolkit's own messages outside the batch are no part of what vorlend-cli says: every
// failure reaches it as a result and is told once, in its own words.
class QuietLog : public wxLog {
protected:
    void DoLogText(const wxString&) override {}
};

// The block folder as typed is checked before anything is written, by the same check as the
// desktop's status line: an empty text when it is a block whose index opens, the message
// otherwise. "." and ".." are taken as the system takes them.
std::string RefusalOf(const std::string& typed, const FolderCheck& check) {
    switch (check.Verdict) {
    case FolderVerdict::Block:
        return std::string();
    case FolderVerdict::Tank:
        return typed + ": not a block but a tank of " + std::to_string(check.Blocks.size()) +
               (check.Blocks.size() == 1 ? " block" : " blocks") + ", which --all-blocks converts";
    case FolderVerdict::NotABlock:
        return typed + ": not a block: " + Shown(check.Reason);
    case FolderVerdict::NoFolder:
    case FolderVerdict::Unreadable:
    case FolderVerdict::UnreadableIndex:
        break;
    }
    return typed + ": " + Shown(check.Reason);
}

// The channels --channels names that no chosen snippet or stream store of the block has: a
// mistake of the command line, as nothing of them could be written. Empty when there are none.
std::string ChannelsMistake(const VorlendCliOptions& options, const BlockIndexScan& scan,
                            const ConversionSettings& settings) {
    if (!options.Channels) {
        return std::string();
    }
    std::vector<uint16_t> named;
    for (const auto& [channel, ticked] : settings.ChannelSelection) {
        if (ticked) {
            named.push_back(channel);
        }
    }
    std::vector<StoreChannels> stores;
    for (const StoreInfo* store : {&settings.SpikeStore, &settings.LfpStore}) {
        if (const auto scanned = scan.Stores.find(store->Code);
            store->Code != 0 && scanned != scan.Stores.end()) {
            const std::set<uint16_t>& channels = scanned->second.Channels;
            stores.push_back({store->Code, {channels.begin(), channels.end()}});
        }
    }
    const wxString strays = ChannelsInNoStore(named, stores);
    return strays.empty() ? std::string() : "--channels: " + Shown(strays);
}

// The settings the options ask for, with the stores and channels the block's index offers;
// false with a message when the options name what the block has not.
bool ChooseSettings(const VorlendCliOptions& options, const BlockIndexScan& scan,
                    ConversionSettings& settings, std::string& error) {
    StoreCatalog stores;
    MergeBlockScan(scan, stores, settings.ChannelSelection);
    if (!ChooseStore(options.Spike, StoreKind::Spike, "snippet", stores, settings.SpikeStore,
                     error) ||
        !ChooseEventStores(options.Events, stores, settings.EventStores, error) ||
        !ChooseStore(options.Lfp, StoreKind::Lfp, "stream", stores, settings.LfpStore, error)) {
        return false;
    }
    if (settings.SpikeStore.Code == 0 && settings.EventStores.empty() &&
        settings.LfpStore.Code == 0) {
        error = "nothing to export: no snippet, strobe or stream store is chosen (see --list)";
        return false;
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
    settings.TimestampRate = options.TimestampRate.value_or(settings.TimestampRate);
    if (options.SpikeSorter) {
        settings.SpikeSorter = wxString::FromUTF8(options.SpikeSorter->c_str());
    }
    if (options.SortName) {
        settings.SortName = wxString(options.SortName->c_str(), *wxConvFileName);
    }
    return true;
}

// The batch as vorlend-cli runs it: --overwrite answers the question, progress and each
// block's outcome go to stderr as they happen, each PLX file written to stdout.
class ConsoleFrontEnd : public ConversionFrontEnd {
public:
    ConsoleFrontEnd(bool overwrite, ConsoleProgress& progress)
        : m_overwrite(overwrite), m_progress(progress) {}

    void BlocksPlanned(const std::vector<uint64_t>& blockBytes) override {
        m_progress.StartBatch(blockBytes);
    }

    void BlockLeftOut() override { m_progress.LeaveOutItem(); }

    bool MayOverwrite(const wxString& plxPath, wxString& whyNot) override {
        whyNot =
            m_overwrite ? wxString() : plxPath + " already exists, and --overwrite was not given";
        return m_overwrite;
    }

    void BlockStarting(int ordinal, int count, const wxString& name) override {
        m_progress.Start(Shown(wxString::Format("Block %d of %d: ", ordinal, count) + name));
    }

    BlockConversion Convert(const ConversionSettings& settings) override {
        const BlockConversion conversion = ConvertCountingChecks(settings, m_progress);
        m_progress.End();
        return conversion;
    }

    void BlockSettled(const BlockReport& block) override {
        for (const wxString& leftover : block.RemovedLeftovers) {
            std::fprintf(stderr, "vorlend-cli: removed %s, left by a conversion that was killed.\n",
                         Shown(leftover).c_str());
        }
        CheckWarnings::TellCounts(block);
        for (const wxString& warning : block.Warnings) {
            Warn(block.Name + ": " + warning);
        }
        if (block.Fate == BlockFate::Converted) {
            std::printf("%s\n", Shown(block.PlxPath).c_str());
            std::fflush(stdout);
        } else {
            const bool skipped =
                block.Fate == BlockFate::SkippedByChoice || block.Fate == BlockFate::NotABlock;
            std::fprintf(stderr, "vorlend-cli: %s: %s: %s\n", Shown(block.Folder).c_str(),
                         skipped ? "skipped" : "not converted", Sentence(ReasonOf(block)).c_str());
        }
    }

    // The reason as the per-block lines and the summary give it, with what kind of skip it is.
    static std::string ReasonOf(const BlockReport& block) {
        const std::string reason = Shown(block.Reason);
        return block.Fate == BlockFate::NotABlock ? "not a block: " + reason : reason;
    }

private:
    bool m_overwrite;
    ConsoleProgress& m_progress;
};

// The closing line, and the exit status: 1 when some block of the batch was not converted (a
// folder of the tank that is not a block is no block of the batch) or there was none.
int Summarise(const ConversionBatchReport& batch) {
    if (!batch.NothingToConvert.empty()) {
        std::fprintf(stderr, "vorlend-cli: %s\n", Sentence(Shown(batch.NothingToConvert)).c_str());
    }
    std::vector<ItemOutcome> skipped;
    std::vector<ItemOutcome> failed;
    bool notDone = !batch.NothingToConvert.empty();
    for (const BlockReport& block : batch.Blocks) {
        const ItemOutcome item{Shown(block.Folder), ConsoleFrontEnd::ReasonOf(block)};
        switch (block.Fate) {
        case BlockFate::Converted:
            break;
        case BlockFate::NotABlock:
            skipped.push_back(item);
            break;
        case BlockFate::SkippedByChoice:
            skipped.push_back(item);
            notDone = true;
            break;
        case BlockFate::Failed:
        case BlockFate::NotStarted:
            failed.push_back(item);
            notDone = true;
            break;
        }
    }
    std::fprintf(
        stderr, "%s\n",
        Sentence(SummaryLine("vorlend-cli", batch.Count(BlockFate::Converted), skipped, failed))
            .c_str());
    return notDone ? kExitNotConverted : 0;
}

int ConvertBlocks(const VorlendCliOptions& options, const ConversionSettings& settings) {
    ConsoleProgress progress;
    CheckWarnings::Install(progress);
    ConsoleFrontEnd frontEnd(options.Overwrite, progress);
    if (options.AllBlocks) {
        const wxString tank = TankFolderOf(settings.BlockPath);
        if (const auto folders = TankFolders(SystemFileSystem(), tank); !folders) {
            return BadInput(Shown(TankUnreadable(tank, folders.Failure())));
        }
    }
    return Summarise(RunConversionBatch(settings, frontEnd));
}

// Everything about the input is settled before anything is written; the PLX file and the tank
// follow from the block folder.
int Run(const VorlendCliOptions& options) {
    wxString block = NormalisePath(wxString(options.BlockFolder.c_str(), *wxConvFileName));
    FolderCheck check = CheckBlockFolder(SystemFileSystem(), block);
    if (check.Verdict == FolderVerdict::Tank && options.AllBlocks) {
        // The tank itself: its blocks are converted with the stores of the first of them, as
        // Vorlend's dialog takes them.
        block = check.FirstBlock;
        check = CheckBlockFolder(SystemFileSystem(), block);
    }
    if (const std::string refusal = RefusalOf(options.BlockFolder, check); !refusal.empty()) {
        return BadInput(refusal);
    }
    const BlockIndexScan scan = ScanBlockIndex(check.TsqPath);
    if (!scan.Opened || scan.ReadFailed) {
        return BadInput(options.BlockFolder + ": " +
                        Shown(IndexUnreadable(check.TsqPath, scan.Failure)));
    }
    if (!scan.Failure.Ok()) {
        Warn(scan.Failure.Words() + ": streams kept in .sev files are not offered");
    }
    if (options.List) {
        PrintListing(Shown(block), scan);
        PrintSorts(block, scan);
        return 0;
    }
    ConversionSettings settings;
    settings.BlockPath = block;
    std::string error;
    if (!ChooseSettings(options, scan, settings, error)) {
        return BadInput(error);
    }
    if (const std::string mistake = ChannelsMistake(options, scan, settings); !mistake.empty()) {
        return ReportUsageMistake("vorlend-cli", mistake);
    }
    return ConvertBlocks(options, settings);
}

} // namespace

int main(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    UseUtf8Console();
    RemoveTemporaryFileOnStopSignals();
    UseDesktopFileNameEncoding();
    VorlendCliOptions options;
    std::string error;
    if (!ParseVorlendCli(arguments.Count(), arguments.Values(), options, error)) {
        return ReportUsageMistake("vorlend-cli", error);
    }
    if (PrintHelpOrVersion("vorlend-cli", kVorlendCliUsage, options.Help, options.Version)) {
        return 0;
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "vorlend-cli: the toolkit did not start\n");
        return kExitNotConverted;
    }
    delete wxLog::SetActiveTarget(new QuietLog);
    wxLog::DisableTimestamp();
    return Run(options);
}
