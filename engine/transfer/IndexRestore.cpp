/*
 * Puts a block's recorded index back: the block is claimed for undo, the first backup must be a
 * regular file, leftovers of killed runs are cleared while the lock is held, and PutEarlierBack
 * swaps the first backup in under the index's name.
 */
#include "engine/transfer/IndexRestore.h"

#include <wx/log.h>

#include "engine/transfer/BlockChange.h"
#include "engine/transfer/FileSwap.h"
#include "engine/transfer/TransferPaths.h"
#include "platform/FileSystem.h"

TransferResult RestoreOriginalIndex(const wxString& target, FileSystem* fileSystem) {
    wxLogNull quiet; // every failure is told in the result
    FileSystem& files = fileSystem ? *fileSystem : SystemFileSystem();
    TransferResult result;
    result.Paths = UndoPaths(files, target);
    const TransferPaths& paths = result.Paths;

    BlockClaim claim;
    wxString linkNote;
    if (!ClaimBlockForUndo(files, result, true, claim, linkNote)) {
        return result;
    }
    // A failed kind query refuses with NothingToRestore before anything is written.
    const ResultOr<FileKind> originalKind = files.KindOf(paths.FirstBackup);
    if (!originalKind) {
        return FailedTransfer(result, TransferStage::NothingToRestore, originalKind.Failure());
    }
    const FileKind original = originalKind.Value();
    if (original != FileKind::RegularFile) {
        const wxString why = original == FileKind::Missing
                                 ? wxString(" does not exist: no transfer has changed this index")
                                 : wxString(" is not a file");
        return FailedTransfer(result, TransferStage::NothingToRestore,
                              Result::Failure(Step::Check, paths.FirstBackup, why));
    }
    // Leftovers are removed only while this run holds the lock, so no live run can own them.
    if (claim.Held()) {
        RemoveLeftovers(files, paths);
    }
    // The index as recorded goes back in the same swap as a new index; the sorted one is kept as
    // the later backup, and the first backup stays as it is.
    result.TargetFile = paths.ChangedIndex;
    const ResultOr<FileKind> changedKind = files.KindOf(paths.ChangedIndex);
    if (!changedKind) {
        return FailedTransfer(result, TransferStage::KeepBackup, changedKind.Failure());
    }
    // A missing index leaves BackupFile empty: there is nothing to keep.
    if (changedKind.Value() != FileKind::Missing) {
        result.BackupFile = paths.LaterBackup;
    }
    if (!PutEarlierBack(files, result, paths.FirstBackup, paths.NewIndex)) {
        return result;
    }
    // The link note is only added on success, ahead of any other notes.
    if (!linkNote.empty()) {
        result.Notes.insert(result.Notes.begin(), linkNote);
    }
    result.Completed = true;
    return result;
}
