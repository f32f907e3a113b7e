#include "engine/transfer/IndexRestore.h"

#include <cerrno>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/transfer/BlockIndex.h"
#include "engine/transfer/IndexReplacement.h"
#include "engine/transfer/TransferPaths.h"
#include "platform/IndexFileSystem.h"

TransferResult RestoreOriginalIndex(const wxString& target, IndexFileSystem* fileSystem) {
    wxLogNull quiet; // every failure is told in the result
    IndexFileSystem& files = fileSystem ? *fileSystem : SystemFileSystem();
    TransferResult result;
    result.Paths = wxDirExists(target) ? DeriveBlockPaths(target) : DeriveTransferPaths(target);
    TransferPaths& paths = result.Paths;

    wxString dataFile;
    if (!FindDataFile(paths, dataFile)) {
        return NoTankFolder(result);
    }
    if (dataFile.empty()) {
        return NoDataFile(result);
    }
    SetDataFile(paths, dataFile);
    const wxString linkNote = FollowIndexLink(files, paths);

    BlockClaim claim;
    if (!ClaimBlockFor(result, claim)) {
        return result;
    }

    const FileKind original = files.KindOf(paths.FirstBackup);
    if (original != FileKind::RegularFile) {
        const wxString why = original == FileKind::Missing
                                 ? wxString(" does not exist: no transfer has changed this index")
                                 : wxString(" is not a file");
        return FailedTransfer(result, TransferFailure::NothingToRestore,
                              "Nothing to restore for " + paths.IndexFile + ": " +
                                  paths.FirstBackup + why + ". Nothing was changed.",
                              "no index as recorded: " + paths.FirstBackup + why);
    }
    if (claim.Lock->GetState() == BlockLock::State::Held) {
        RemoveLeftovers(files, paths);
    }

    // A whole copy first, under a name of this run's own; the first backup stays as it is.
    result.NewIndexPath = MakeUnique(
        paths.NewIndex, [&](const wxString& name) { return files.Copy(paths.FirstBackup, name); });
    if (result.NewIndexPath.empty()) {
        const int error = errno;
        return FailedTransfer(result, TransferFailure::WriteFailed,
                              "Could not copy " + paths.FirstBackup + " beside it" + Because(error),
                              "cannot copy " + paths.FirstBackup + Because(error), error);
    }
    auto failAndRemove = [&](TransferFailure failure, const wxString& message,
                             const wxString& reason, int error) {
        files.Remove(result.NewIndexPath);
        return FailedTransfer(result, failure, message, reason, error);
    };

    const wxString folder = FolderOf(paths.ChangedIndex);
    if (files.KindOf(paths.ChangedIndex) != FileKind::Missing) {
        result.BackupPath = paths.LaterBackup;
        if (!KeepAs(files, paths.ChangedIndex, paths.LaterBackup) || !files.SyncFolder(folder)) {
            const int error = errno;
            return failAndRemove(TransferFailure::BackupFailed,
                                 "Could not keep " + paths.ChangedIndex + " as " +
                                     paths.LaterBackup + Because(error),
                                 "cannot keep the index as " + paths.LaterBackup + Because(error),
                                 error);
        }
    }
    if (!files.Rename(result.NewIndexPath, paths.ChangedIndex)) {
        const int error = errno;
        return failAndRemove(TransferFailure::SwapFailed,
                             "Could not replace " + paths.ChangedIndex + " with " +
                                 result.NewIndexPath + Because(error),
                             "cannot replace the index" + Because(error), error);
    }
    files.SyncFolder(folder);
    if (!linkNote.empty()) {
        result.Notes.insert(result.Notes.begin(), linkNote);
    }
    result.Completed = true;
    return result;
}
