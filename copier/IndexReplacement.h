#pragma once

#include <wx/string.h>

class IndexFileSystem;
struct TransferPaths;

// How putting a complete new index in the place of the old one ended.
struct IndexReplacement {
    enum Outcome {
        Replaced,     // the new index is the index; the old one is kept under the backup name
        BackupFailed, // the index is untouched
        RenameFailed, // the index is untouched and kept under the backup name as well
    };
    Outcome Result = Replaced;
    wxString BackupPath; // the backup name chosen: the first backup if absent, else the later one
};

// The backup that a transfer into this block would write now.
wxString ChooseBackupPath(IndexFileSystem& files, const TransferPaths& paths);

// Puts paths.NewIndex, complete and on disk, in the place of paths.IndexFile. The old index first
// gets its backup name as well (a hard link, or a copy where links cannot be made, made under a
// scratch name and renamed into place), then the new index is renamed over the index. So at every
// moment the index name holds the whole old or the whole new index, and a backup name holds a
// whole index or what it held before. The new index is left where it is when this fails.
IndexReplacement ReplaceIndex(IndexFileSystem& files, const TransferPaths& paths);
