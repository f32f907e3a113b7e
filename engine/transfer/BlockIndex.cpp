/*
 * Finds a block's data file, follows an index that is a symbolic link, claims the block by locking
 * the folder of the changed index, and turns each stage where a change stops into the
 * TransferResult the user sees. FailedTransfer builds every failure. WordsFor gives the kind,
 * message and reason for a stage; when the system error says another program holds the file, the
 * words speak of that file instead. StepOf and PathOf give the step and path of a Problem that no
 * system call caused. ClaimBlockFor reports its own refusals through FailedTransfer, so a refused
 * claim reads like any other failure.
 */
#include "engine/transfer/BlockIndex.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <wx/filename.h>

#include "engine/transfer/TransferPaths.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"
#include "platform/HeldFile.h"

// Tries the expected name first, following links so that a link to a regular file counts. If that
// name is not a regular file, or its kind cannot be read, it falls back to listing the folder. An
// empty folder, or one whose .tev names all start with '.', gives a successful result with an
// empty name, so callers must check both.
Result FindDataFile(FileSystem& files, const TransferPaths& paths, wxString& dataFile) {
    // Cleared first, so every path that finds nothing leaves the name empty rather than keeping a
    // value the caller passed in.
    dataFile.clear();
    if (const ResultOr<FileKind> kind = files.KindFollowingLinks(paths.ExpectedDataFile);
        kind && kind.Value() == FileKind::RegularFile) {
        dataFile = paths.ExpectedDataFile;
        return Result();
    }
    // A data file Windows hides by its attribute is read like any other; a name starting with
    // '.' is hidden everywhere.
    std::vector<wxString> names;
    const Result listed = files.ListFiles(paths.BlockFolder, "*.tev", true, names);
    const auto visible = std::find_if(names.begin(), names.end(),
                                      [](const wxString& name) { return !IsDotName(name); });
    // Only a successful listing may name a file. The name is joined to the folder with the
    // platform's separator, e.g. folder B and a.tev give B/a.tev on POSIX.
    if (listed && visible != names.end()) {
        dataFile = paths.BlockFolder + wxFileName::GetPathSeparator() + *visible;
    }
    // The listing's own result is returned, so a folder that cannot be listed reports its own
    // error with dataFile still empty.
    return listed;
}

wxString FollowIndexLink(FileSystem& files, TransferPaths& paths) {
    // KindOf is used rather than KindFollowingLinks, so the question is asked of the index's own
    // name and not of what it points to.
    if (const ResultOr<FileKind> kind = files.KindOf(paths.IndexFile);
        !kind || kind.Value() != FileKind::SymbolicLink) {
        return wxString();
    }
    const ResultOr<wxString> resolved = files.ResolveLinks(paths.IndexFile);
    // A link that cannot be resolved leaves the paths unchanged and returns nothing; the later
    // open of the index fails and reports it.
    if (!resolved) {
        return wxString();
    }
    const wxString& target = resolved.Value();
    // The changed index moves to the target only after a successful resolve. IndexFile keeps the
    // link's own name, which the returned line names.
    SetChangedIndex(paths, target);
    return paths.IndexFile + " is a symbolic link: the file changed is " + target +
           ", the file it points to, and its backups lie beside it";
}

namespace {

// The three parts of a failure that FailedTransfer copies into the result: the kind, the full
// message for the user and the short reason for a summary line.
struct FailureWords {
    TransferFailure Kind;
    wxString Message;
    wxString Reason;
};

// A file another program holds, or a read-only one (Windows): what to do about it, said of the
// file the step was about. Null for any other failure.
const wxString* HeldFile(TransferStage stage, const TransferResult& result, const Result& cause) {
    // Only a system error that IsFileHeld accepts makes this a held-file failure. The returned
    // pointer points into result, so it stays valid only while result lives.
    if (!IsFileHeld(cause.SystemError())) {
        return nullptr;
    }
    const TransferPaths& paths = result.Paths;
    // A stage that names no single file another program could hold falls to the default and keeps
    // its usual words.
    switch (stage) {
    case TransferStage::OpenPlx:
    case TransferStage::ReadPlx:
        return &paths.PlxFile;
    case TransferStage::OpenIndex:
    case TransferStage::ReadIndex:
        return &paths.IndexFile;
    case TransferStage::KeepBackup:
        return &result.BackupPath;
    case TransferStage::Swap:
        return &paths.ChangedIndex;
    case TransferStage::KeepSortFile:
    case TransferStage::PlaceSortFile:
        return &result.SortFilePath;
    default:
        return nullptr;
    }
}

FailureWords WordsFor(TransferStage stage, const TransferResult& result, const Result& cause) {
    const TransferPaths& paths = result.Paths;
    // Computed once for every stage as ": " plus SystemReason of the cause's error, so messages
    // read "Could not read X" followed by that reason.
    const wxString because = Because(cause.SystemError());
    // For a held file, the kind is still the stage's own, found by asking again with an empty
    // cause, while the message and reason speak of the held file.
    if (const wxString* held = HeldFile(stage, result, cause)) {
        return {WordsFor(stage, result, Result()).Kind, HeldFileWords(*held),
                *held + " is open in another program or may not be changed"};
    }
    switch (stage) {
    case TransferStage::NoTankFolder:
        return {TransferFailure::TankFolder,
                "Could not open TTank. Please chech if " + paths.BlockFolder +
                    " is a valid TTank folder.",
                "no tank block folder " + paths.BlockFolder};
    case TransferStage::NoDataFile:
        return {TransferFailure::IndexFile,
                "Could not open " + ExpectedIndexFile(paths) +
                    ": the block folder holds no data file (.tev)",
                "no data file (.tev) in " + paths.BlockFolder};
    case TransferStage::OpenPlx:
        return {TransferFailure::PlxFile, "Could not open " + paths.PlxFile + because,
                "cannot open it" + because};
    case TransferStage::OpenIndex:
        return {TransferFailure::IndexFile, "Could not open " + paths.IndexFile + because,
                "cannot open the index " + paths.IndexFile + because};
    case TransferStage::BlockBusy:
        // The message names the sort folder when the result has one and the index otherwise, since
        // that is what was left as it is.
        return {TransferFailure::BlockBusy,
                "The block " + paths.BlockFolder +
                    " is being changed by another run of Brindle or brindle-cli, so " +
                    (result.SortFolder.empty() ? paths.IndexFile : result.SortFolder) +
                    " was left as it is. Try again when that run has ended.",
                "the block is being changed by another run"};
    case TransferStage::LockFailed:
        return {TransferFailure::LockFailed,
                "Could not lock " + cause.Path() + " against other runs" + because,
                "cannot lock the block" + because};
    case TransferStage::BackupTaken:
        return {TransferFailure::BackupTaken,
                "Could not keep " + paths.IndexFile + " as " + result.BackupPath + ": " +
                    cause.Words() + ". Nothing was changed.",
                result.BackupPath + " is taken"};
    case TransferStage::CreateNewIndex:
        return {TransferFailure::NewIndex,
                "Could not make a new index beside " + paths.ChangedIndex + because,
                "cannot create a new index beside " + paths.ChangedIndex + because};
    case TransferStage::ReadPlx:
        return {TransferFailure::ReadFailed, "Could not read " + paths.PlxFile + because,
                "cannot read it" + because};
    case TransferStage::ReadIndex:
        return {TransferFailure::ReadFailed, "Could not read " + paths.IndexFile + because,
                "cannot read the index " + paths.IndexFile + because};
    case TransferStage::WriteNewIndex:
        return {TransferFailure::WriteFailed,
                "Could not write the new index beside " + paths.ChangedIndex + because,
                "cannot write the new index" + because};
    // The reason gives both counts; e.g. 1200 spikes against 1198 Snip records read "1200 spikes
    // in the PLX file, 1198 Snip records in the index". The casts make %llu match whatever width
    // the count fields have.
    case TransferStage::CountMismatch:
        return {TransferFailure::SpikeCountMismatch,
                paths.PlxFile + " does not seem to contain the same spike data as\n" +
                    paths.IndexFile +
                    "\nPlease check if the PLX file was exported by Vorlend correctly.",
                wxString::Format("%llu spikes in the PLX file, %llu Snip records in the index",
                                 static_cast<unsigned long long>(result.SpikeCount),
                                 static_cast<unsigned long long>(result.SnipCount))};
    case TransferStage::KeepBackup:
        return {TransferFailure::BackupFailed,
                "Could not keep " + paths.ChangedIndex + " as " + result.BackupPath + because,
                "cannot keep the index as " + result.BackupPath + because};
    case TransferStage::Swap:
        return {TransferFailure::SwapFailed,
                "Could not replace " + paths.ChangedIndex + " with the new index" + because,
                "cannot replace the index" + because};
    case TransferStage::NothingToRestore:
        return {TransferFailure::NothingToRestore,
                "Nothing to restore for " + paths.IndexFile + ": " + paths.FirstBackup +
                    cause.Words() + ". Nothing was changed.",
                "no index as recorded: " + paths.FirstBackup + cause.Words()};
    case TransferStage::CopyOriginal:
        return {TransferFailure::WriteFailed,
                "Could not copy " + paths.FirstBackup + " beside it" + because,
                "cannot copy " + paths.FirstBackup + because};
    case TransferStage::SortRefused:
        return {TransferFailure::SortFileRefused,
                "Could not write the units of " + paths.PlxFile +
                    " into a sort file: " + cause.Words() + ". Nothing was changed.",
                cause.Words()};
    case TransferStage::CreateSortFile:
        return {TransferFailure::NewIndex,
                "Could not make a new sort file in " + result.SortFolder + because,
                "cannot create a sort file in " + result.SortFolder + because};
    case TransferStage::WriteSortFile:
        return {TransferFailure::WriteFailed,
                "Could not write the new sort file in " + result.SortFolder + because,
                "cannot write the new sort file" + because};
    case TransferStage::KeepSortFile:
        return {TransferFailure::BackupFailed,
                "Could not keep " + result.SortFilePath + " as " + result.BackupPath + because,
                "cannot keep the sort file as " + result.BackupPath + because};
    case TransferStage::PlaceSortFile:
        return {TransferFailure::SwapFailed,
                "Could not put the new sort file in place as " + result.SortFilePath + because,
                "cannot put the sort file in place" + because};
    case TransferStage::NoSortBackup:
        return {TransferFailure::NothingToRestore,
                "Nothing to restore in " + result.SortFolder + ": " + cause.Words() +
                    ". Nothing was changed.",
                "no earlier sort: " + cause.Words()};
    }
    // Every stage has a case above, so only a value outside the listed stages reaches this line.
    return {TransferFailure::None, wxString(), wxString()};
}

// The step a stage that no system call caused is told as.
Step StepOf(TransferStage stage) {
    // Used only when the cause is empty or a Check failure. A system-caused failure keeps the step
    // its system call reported.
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
    // Used only when the cause carries no path of its own. Any stage not listed is about the
    // index.
    switch (stage) {
    case TransferStage::NoTankFolder:
        return result.Paths.BlockFolder;
    case TransferStage::NoDataFile:
        return ExpectedIndexFile(result.Paths);
    case TransferStage::BackupTaken:
        return result.BackupPath;
    case TransferStage::NothingToRestore:
        return result.Paths.FirstBackup;
    case TransferStage::BlockBusy:
        return result.Paths.BlockFolder;
    case TransferStage::SortRefused:
        return result.Paths.PlxFile;
    case TransferStage::NoSortBackup:
        return result.SortFolder;
    default:
        return result.Paths.IndexFile;
    }
}

} // namespace

TransferResult FailedTransfer(TransferResult result, TransferStage stage, const Result& cause) {
    Result told = cause;
    // A missing data file is told as a failed open with ENOENT and no path, so it counts as
    // system-caused. Its Problem gets step Open, error ENOENT and, through PathOf, the expected
    // index's name.
    if (stage == TransferStage::NoDataFile) {
        told = Result::Failure(Step::Open, wxString(), wxString(), ENOENT);
    }
    const FailureWords words = WordsFor(stage, result, told);
    // A cause counts as a system call's failure only when it failed at a step other than Check. An
    // empty cause or a Check failure gives error 0 and StepOf's step; e.g. CountMismatch with no
    // cause gives step Check, the index's path and 0.
    const bool systemCaused = !told.Ok() && told.FailedStep() != Step::Check;
    const int systemError = systemCaused ? told.SystemError() : 0;
    result.Completed = false;
    result.Failure = words.Kind;
    result.Message = words.Message;
    result.Reason = words.Reason;
    // A block folder that cannot be listed is told as one that is not there, whatever the
    // listing's error: the command line reads the field so.
    result.SystemError = stage == TransferStage::NoTankFolder ? 0 : systemError;
    const Step step = systemCaused ? told.FailedStep() : StepOf(stage);
    // The cause's own path wins, so a LockFailed failure names the folder it tried to lock rather
    // than the index.
    const wxString path = told.Path().empty() ? PathOf(stage, result) : told.Path();
    // Problem carries the same user message, so a reader of Problem alone still has the full
    // words.
    result.Problem = Result::Failure(step, path, words.Message, systemError);
    return result;
}

bool ClaimBlockFor(FileSystem& files, TransferResult& result, BlockClaim& claim) {
    const wxString folder = FolderOf(result.Paths.ChangedIndex);
    // The lock object stays in claim whatever its state, so a held lock lasts exactly as long as
    // the claim does.
    claim.Lock = files.LockBlock(folder);
    switch (claim.Lock->GetState()) {
    case BlockLock::State::Held:
        return true;
    // On a file system that keeps no locks, the change goes on unlocked. The warning is kept in
    // the claim and added to the result's notes so the user sees it.
    case BlockLock::State::Unsupported:
        claim.Warning = "The file system of " + folder +
                        " keeps no locks, so another run could have changed the block at the "
                        "same time (" +
                        SystemReason(claim.Lock->Error()) + ")";
        result.Notes.push_back(claim.Warning);
        return true;
    case BlockLock::State::Busy:
        // Busy has no system cause, so the failure takes step Lock from StepOf and the block
        // folder from PathOf.
        result = FailedTransfer(result, TransferStage::BlockBusy);
        return false;
    case BlockLock::State::Failed:
        // Failed, and any state not listed above, leads to a LockFailed failure carrying the
        // lock's own error and the folder it tried.
        break;
    }
    result = FailedTransfer(result, TransferStage::LockFailed,
                            Result::Failure(Step::Lock, folder, wxString(), claim.Lock->Error()));
    return false;
}

wxString Because(int systemError) {
    return ": " + SystemReason(systemError);
}
