#include "engine/transfer/IndexRestore.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/transfer/BlockIndex.h"
#include "engine/transfer/IndexReplacement.h"
#include "engine/transfer/TransferPaths.h"
#include "platform/FileSystem.h"

TransferResult RestoreOriginalIndex(const wxString& target, FileSystem* fileSystem) {
    wxLogNull quiet; // every failure is told in the result
    FileSystem& files = fileSystem ? *fileSystem : SystemFileSystem();
    TransferResult result;
    const ResultOr<FileKind> targetKind = files.KindFollowingLinks(target);
    result.Paths = targetKind && targetKind.Value() == FileKind::Folder
                       ? DeriveBlockPaths(target)
                       : DeriveTransferPaths(target);
    TransferPaths& paths = result.Paths;

    wxString dataFile;
    if (Result listed = FindDataFile(files, paths, dataFile); !listed) {
        return FailedTransfer(result, TransferStage::NoTankFolder, listed);
    }
    if (dataFile.empty()) {
        return FailedTransfer(result, TransferStage::NoDataFile);
    }
    SetDataFile(paths, dataFile);
    const wxString linkNote = FollowIndexLink(files, paths);

    BlockClaim claim;
    if (!ClaimBlockFor(files, result, claim)) {
        return result;
    }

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
    if (claim.Lock->GetState() == BlockLock::State::Held) {
        RemoveLeftovers(files, paths);
    }

    // A whole copy first, under a name of this run's own; the first backup stays as it is.
    const ResultOr<wxString> copy = MakeUnique(
        paths.NewIndex, [&](const wxString& name) { return files.Copy(paths.FirstBackup, name); });
    if (!copy) {
        return FailedTransfer(result, TransferStage::CopyOriginal, copy.Failure());
    }
    result.NewIndexPath = copy.Value();
    auto failAndRemove = [&](TransferStage stage, const Result& cause) {
        files.Remove(result.NewIndexPath);
        return FailedTransfer(result, stage, cause);
    };

    const wxString folder = FolderOf(paths.ChangedIndex);
    const ResultOr<FileKind> changedKind = files.KindOf(paths.ChangedIndex);
    if (!changedKind) {
        return failAndRemove(TransferStage::KeepBackup, changedKind.Failure());
    }
    if (changedKind.Value() != FileKind::Missing) {
        result.BackupPath = paths.LaterBackup;
        Result kept = KeepAs(files, paths.ChangedIndex, paths.LaterBackup);
        if (kept) {
            kept = files.SyncFolder(folder);
        }
        if (!kept) {
            return failAndRemove(TransferStage::KeepBackup, kept);
        }
    }
    if (Result swapped = files.Rename(result.NewIndexPath, paths.ChangedIndex); !swapped) {
        return failAndRemove(TransferStage::Swap, swapped);
    }
    files.SyncFolder(folder);
    if (!linkNote.empty()) {
        result.Notes.insert(result.Notes.begin(), linkNote);
    }
    result.Completed = true;
    return result;
}
