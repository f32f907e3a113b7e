#include "IndexReplacement.h"

#include <wx/filename.h>

#include "IndexFileSystem.h"
#include "TransferPaths.h"

wxString ChooseBackupPath(IndexFileSystem& files, const TransferPaths& paths) {
    return files.Exists(paths.FirstBackup) ? paths.LaterBackup : paths.FirstBackup;
}

namespace {
// Makes backupPath hold the index as it is now, replacing a former backup of that name in one
// step. The scratch name keeps a half-made copy from ever carrying the backup's name.
bool BackUpIndex(IndexFileSystem& files, const wxString& index, const wxString& backupPath) {
    const wxString scratch = backupPath + ".tmp";
    if (!files.Remove(scratch)) {
        return false;
    }
    if (!files.HardLink(index, scratch) && !files.Copy(index, scratch)) {
        files.Remove(scratch);
        return false;
    }
    const bool renamed = files.Rename(scratch, backupPath);
    // Renaming a name onto another name of the same file changes nothing and leaves both (a
    // backup linked by an earlier run that stopped before its swap): the scratch name goes.
    files.Remove(scratch);
    return renamed;
}
} // namespace

IndexReplacement ReplaceIndex(IndexFileSystem& files, const TransferPaths& paths) {
    IndexReplacement replacement;
    replacement.BackupPath = ChooseBackupPath(files, paths);
    const wxString folder = wxFileName(paths.IndexFile).GetPath();
    if (!BackUpIndex(files, paths.IndexFile, replacement.BackupPath) || !files.SyncFolder(folder)) {
        replacement.Result = IndexReplacement::BackupFailed;
        return replacement;
    }
    if (!files.Rename(paths.NewIndex, paths.IndexFile)) {
        replacement.Result = IndexReplacement::RenameFailed;
        return replacement;
    }
    // The swap has happened; a folder that cannot be flushed now still holds a whole index under
    // its name, old or new, so this is not worth failing the transfer for.
    files.SyncFolder(folder);
    return replacement;
}
