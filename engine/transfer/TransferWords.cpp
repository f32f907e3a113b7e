// How a change of a block's files that failed is told to the user: a message, and a short reason
// for a summary line, both from the result's stage and problem.
#include <cerrno>

#include "engine/transfer/TransferResult.h"
#include "platform/FileSystem.h"
#include "platform/HeldFile.h"

namespace {

// A full message for a dialog and a short reason for a summary line; both are empty when nothing
// failed.
struct Words {
    wxString Message;
    wxString Reason;
};

bool IntoSortFile(const TransferResult& result) {
    return result.Into == UnitsInto::SortFile;
}

// A file another program holds, or a read-only one (Windows): the file the stage was about, of
// which the words then say what to do. Null for any other failure.
const wxString* HeldFile(const TransferResult& result) {
    // Only a system error that IsFileHeld accepts leads to these words. The stage then decides
    // which of the result's files was the held one.
    if (!IsFileHeld(result.Problem.SystemError())) {
        return nullptr;
    }
    const TransferPaths& paths = result.Paths;
    switch (result.Stage) {
    case TransferStage::OpenPlx:
    case TransferStage::ReadPlx:
        return &paths.PlxFile;
    case TransferStage::OpenIndex:
    case TransferStage::ReadIndex:
        return &paths.IndexFile;
    case TransferStage::KeepBackup:
        // For a sort file, the file that could not be kept is the target itself; for the index,
        // the words name the backup's path.
        return IntoSortFile(result) ? &result.TargetFile : &result.BackupFile;
    case TransferStage::OpenTarget:
    case TransferStage::Swap:
        return &result.TargetFile;
    default:
        return nullptr;
    }
}

// The words of a stage whose file is the index or a sort file, each told as it is.
Words NewFileWords(const TransferResult& result, const wxString& because) {
    const TransferPaths& paths = result.Paths;
    const bool sortFile = IntoSortFile(result);
    // Each stage names the sort file's folder or the index beside which the new file is made, and
    // most end with the system's reason.
    switch (result.Stage) {
    case TransferStage::CreateNewFile:
        // The sort file's case names SortFolder rather than a file, since CreateNewFile also
        // covers making its folders.
        return sortFile ? Words{"Could not make a new sort file in " + result.SortFolder + because,
                                "cannot create a sort file in " + result.SortFolder + because}
                        : Words{"Could not make a new index beside " + paths.ChangedIndex + because,
                                "cannot create a new index beside " + paths.ChangedIndex + because};
    case TransferStage::WriteNewFile:
        return sortFile
                   ? Words{"Could not write the new sort file in " + result.SortFolder + because,
                           "cannot write the new sort file" + because}
                   : Words{"Could not write the new index beside " + paths.ChangedIndex + because,
                           "cannot write the new index" + because};
    case TransferStage::KeepBackup:
        return {"Could not keep " + result.TargetFile + " as " + result.BackupFile + because,
                (sortFile ? "cannot keep the sort file as " : "cannot keep the index as ") +
                    result.BackupFile + because};
    case TransferStage::Swap:
        return sortFile ? Words{"Could not put the new sort file in place as " + result.TargetFile +
                                    because,
                                "cannot put the sort file in place" + because}
                        : Words{"Could not replace " + result.TargetFile + " with the new index" +
                                    because,
                                "cannot replace the index" + because};
    // No system reason is added here: the problem's own words say why. For the index they are
    // joined straight onto FirstBackup's path.
    case TransferStage::NothingToRestore:
        return sortFile
                   ? Words{"Nothing to restore in " + result.SortFolder + ": " +
                               result.Problem.Words() + ". Nothing was changed.",
                           "no earlier sort: " + result.Problem.Words()}
                   : Words{"Nothing to restore for " + paths.IndexFile + ": " + paths.FirstBackup +
                               result.Problem.Words() + ". Nothing was changed.",
                           "no index as recorded: " + paths.FirstBackup + result.Problem.Words()};
    case TransferStage::CopyEarlier: {
        // The earlier file is BackupFile for a sort file and FirstBackup for the index.
        const wxString& earlier = sortFile ? result.BackupFile : paths.FirstBackup;
        return {"Could not copy " + earlier + " beside it" + because,
                "cannot copy " + earlier + because};
    }
    // WordsFor sends only the six stages above here, so this empty pair is not reached from it.
    default:
        return {};
    }
}

// Shared by the message and the reason so that both say the same thing about differing times.
constexpr char kTimesDiffer[] =
    "the spikes' times differ from the block's: is this PLX file from another block?";

// Chooses the verb from both counts: 3 of 10 reads "3 of 10 spikes differ by more than a tick",
// and 1 of 1 reads "1 of 1 spike differs by more than a tick".
wxString MismatchCount(const TransferResult& result) {
    return wxString::Format("%llu of %llu %s by more than a tick",
                            static_cast<unsigned long long>(result.TimeMismatchCount),
                            static_cast<unsigned long long>(result.SpikeCount),
                            result.SpikeCount == 1          ? "spike differs"
                            : result.TimeMismatchCount == 1 ? "spikes differs"
                                                            : "spikes differ");
}

// The first pair whose times differ, both times since the block's start.
wxString FirstMismatch(const TransferResult& result) {
    // The ordinal is counted from 1 and both times are given to six decimals. The caller adds
    // where the second time comes from, e.g. "... and at 1.000000 s in the index".
    return wxString::Format("spike %llu (channel %u), is at %.6f s in the PLX file and at %.6f s",
                            static_cast<unsigned long long>(result.FirstMismatchSpike),
                            static_cast<unsigned>(result.FirstMismatchChannel),
                            result.FirstMismatchPlxSeconds, result.FirstMismatchBlockSeconds);
}

Words WordsFor(const TransferResult& result) {
    const TransferPaths& paths = result.Paths;
    const Result& problem = result.Problem;
    // Built once, because most stages end their words with the same system reason.
    const wxString because = Because(problem.SystemError());
    // A held file comes before the stage's own words, whatever the stage.
    if (const wxString* held = HeldFile(result)) {
        return {HeldFileWords(*held), *held + " is open in another program or may not be changed"};
    }
    switch (result.Stage) {
    case TransferStage::None:
        return {};
    case TransferStage::NoTankFolder:
        // Names the block folder, since this stage means its listing failed.
        return {"Could not open TTank. Please chech if " + paths.BlockFolder +
                    " is a valid TTank folder.",
                "no tank block folder " + paths.BlockFolder};
    case TransferStage::NoDataFile:
        // Names the index it would expect, because the index's name comes from a data file and
        // none was found.
        return {"Could not open " + ExpectedIndexFile(paths) +
                    ": the block folder holds no data file (.tev)",
                "no data file (.tev) in " + paths.BlockFolder};
    case TransferStage::OpenPlx:
        return {"Could not open " + paths.PlxFile + because, "cannot open it" + because};
    case TransferStage::OpenIndex:
        return {"Could not open " + paths.IndexFile + because,
                "cannot open the index " + paths.IndexFile + because};
    case TransferStage::BlockBusy:
        // Names the sort folder when the result has one, and the index otherwise.
        return {"The block " + paths.BlockFolder +
                    " is being changed by another run of Brindle or brindle-cli, so " +
                    (result.SortFolder.empty() ? paths.IndexFile : result.SortFolder) +
                    " was left as it is. Try again when that run has ended.",
                "the block is being changed by another run"};
    case TransferStage::LockFailed:
        // The path comes from the problem: the failed call's own path, or the index file that
        // PathOf supplies for this stage.
        return {"Could not lock " + problem.Path() + " against other runs" + because,
                "cannot lock the block" + because};
    case TransferStage::BackupTaken:
        return {"Could not keep " + paths.IndexFile + " as " + result.BackupFile + ": " +
                    problem.Words() + ". Nothing was changed.",
                result.BackupFile + " is taken"};
    case TransferStage::SortRefused:
        return {"Could not write the units of " + paths.PlxFile +
                    " into a sort file: " + problem.Words() + ". Nothing was changed.",
                problem.Words()};
    case TransferStage::ReadPlx:
        return {"Could not read " + paths.PlxFile + because, "cannot read it" + because};
    case TransferStage::ReadIndex:
        return {"Could not read " + paths.IndexFile + because,
                "cannot read the index " + paths.IndexFile + because};
    case TransferStage::CountMismatch:
        // The reason counts both sides, e.g. "5 spikes in the PLX file, 4 Snip records in the
        // index". PairedSnipRecords adds the store and the channels when the file names them.
        return {paths.PlxFile + " does not seem to contain the same spike data as\n" +
                    paths.IndexFile +
                    "\nPlease check if the PLX file was exported by Vorlend correctly.",
                wxString::Format("%llu spikes in the PLX file, %llu ",
                                 static_cast<unsigned long long>(result.SpikeCount),
                                 static_cast<unsigned long long>(result.SnipCount)) +
                    PairedSnipRecords(result) + " in the index"};
    case TransferStage::NotPlx:
        return {paths.PlxFile + " is no PLX file: it ends inside its headers. Nothing was changed.",
                "no PLX file: it ends inside its headers"};
    case TransferStage::NoTickRate:
        // The rate is shown as the header gives it, so a 0 or a negative value is visible to the
        // user.
        return {"Could not time the spikes of " + paths.PlxFile +
                    wxString::Format(": its header gives %d as the rate of its ticks",
                                     result.TimestampRate) +
                    ". Nothing was changed.",
                wxString::Format("no rate of its ticks in its header (%d)", result.TimestampRate)};
    case TransferStage::TimesDiffer:
        // Both forms carry the mismatch count and the first mismatch; only the message names the
        // index file.
        return {paths.PlxFile + ": " + kTimesDiffer + " " + MismatchCount(result) +
                    "; the first, " + FirstMismatch(result) + " in " + paths.IndexFile +
                    ". Nothing was changed.",
                wxString(kTimesDiffer) + " (" + MismatchCount(result) + "; the first, " +
                    FirstMismatch(result) + " in the index)"};
    case TransferStage::NoSpikes:
        return {paths.PlxFile + " holds no spikes: nothing to write back. The block " +
                    paths.BlockFolder + " was left as it is.",
                "nothing to write back: it holds no spikes"};
    case TransferStage::OpenTarget:
        return {"Could not open " + result.TargetFile + because,
                "cannot open " + result.TargetFile + because};
    // These stages read differently for an index and a sort file, so their words come from
    // NewFileWords.
    case TransferStage::CreateNewFile:
    case TransferStage::WriteNewFile:
    case TransferStage::KeepBackup:
    case TransferStage::Swap:
    case TransferStage::NothingToRestore:
    case TransferStage::CopyEarlier:
        return NewFileWords(result, because);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// The step a stage that no system call caused is told as.
Step StepOf(TransferStage stage) {
    // Used only when no system call failed: listing, opening and locking each keep their own step,
    // and every other stage is a check.
    switch (stage) {
    case TransferStage::NoTankFolder:
        return Step::List;
    case TransferStage::NoDataFile:
    case TransferStage::OpenPlx:
    case TransferStage::OpenIndex:
        return Step::Open;
    case TransferStage::BlockBusy:
    case TransferStage::LockFailed:
        return Step::Lock;
    default:
        return Step::Check;
    }
}

// The path a stage that no system call caused is about.
wxString PathOf(TransferStage stage, const TransferResult& result) {
    // Stages that are not listed, LockFailed and ReadIndex among them, are told as about the index
    // file.
    switch (stage) {
    case TransferStage::NoTankFolder:
    case TransferStage::BlockBusy:
        return result.Paths.BlockFolder;
    case TransferStage::NoDataFile:
        return ExpectedIndexFile(result.Paths);
    case TransferStage::BackupTaken:
        return result.BackupFile;
    case TransferStage::NothingToRestore:
        return IntoSortFile(result) ? result.SortFolder : result.Paths.FirstBackup;
    case TransferStage::SortRefused:
    case TransferStage::NoSpikes:
    case TransferStage::NotPlx:
    case TransferStage::NoTickRate:
    case TransferStage::TimesDiffer:
        return result.Paths.PlxFile;
    default:
        return result.Paths.IndexFile;
    }
}

} // namespace

// Takes the result by value and returns it with its stage and problem set, leaving every other
// field as the caller filled it in.
TransferResult FailedTransfer(TransferResult result, TransferStage stage, const Result& cause) {
    Result told = cause;
    // The cause is replaced with an open that failed with ENOENT and has no path, so the path
    // below comes from PathOf: the expected index file.
    if (stage == TransferStage::NoDataFile) {
        // Told as the index of the expected name that is not there.
        told = Result::Failure(Step::Open, wxString(), wxString(), ENOENT);
    }
    // Counts as system-caused only when the cause failed at a step other than Check. Otherwise the
    // step comes from StepOf and the system error is 0.
    const bool systemCaused = !told.Ok() && told.FailedStep() != Step::Check;
    const Step step = systemCaused ? told.FailedStep() : StepOf(stage);
    // The cause's own path is preferred; PathOf only fills in a cause that has none.
    const wxString path = told.Path().empty() ? PathOf(stage, result) : told.Path();
    result.Completed = false;
    result.Stage = stage;
    result.Problem =
        Result::Failure(step, path, told.Words(), systemCaused ? told.SystemError() : 0);
    return result;
}

wxString PairedSnipRecords(const TransferResult& result) {
    // A file that names no store pairs with every Snip record, so no store or channel is given.
    if (result.SpikeStore.empty()) {
        return "Snip records";
    }
    return "Snip records of store " + result.SpikeStore +
           wxString::Format(result.SpikeChannelCount == 1 ? " on the PLX file's %llu channel"
                                                          : " on the PLX file's %llu channels",
                            static_cast<unsigned long long>(result.SpikeChannelCount));
}

wxString TransferMessage(const TransferResult& result) {
    // Both entry points build the whole pair of words and keep one half, so the two always agree
    // on the stage and the held file.
    return WordsFor(result).Message;
}

wxString TransferReason(const TransferResult& result) {
    return WordsFor(result).Reason;
}

wxString Because(int systemError) {
    // The leading ": " lets the reason end a sentence that names the failed step and path.
    return ": " + SystemReason(systemError);
}
