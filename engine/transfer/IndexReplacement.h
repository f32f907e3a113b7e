#pragma once

#include <cerrno>
#include <initializer_list>

#include <wx/string.h>

#include "base/Result.h"

class FileSystem;
struct TransferPaths;

// The backup a change of this block writes: the first backup while that name is free, else the
// later one. An error when the first backup's name is taken by anything but a regular file
// (a link, dangling or not, a folder): writing the later backup then would leave no name that
// holds the index as it was recorded.
struct BackupChoice {
    wxString Path;
    wxString Error; // empty when Path may be written
};
BackupChoice ChooseBackupPath(FileSystem& files, const TransferPaths& paths);

// How putting a complete new index in the place of the old one ended.
struct IndexReplacement {
    enum End {
        Replaced,     // the new index is the index; the old one is kept under the backup name
        BackupFailed, // the index is untouched
        RenameFailed, // the index is untouched and kept under the backup name as well
    };
    End Ending = Replaced;
    ::Result Cause; // the step that failed
};

// Makes backupPath hold the file as it is now, replacing a former file of that name in one step:
// a hard link (or, where links cannot be made, a copy) made under a scratch name of this run's
// own and renamed into place, so a half-made copy never carries the backup's name.
Result KeepAs(FileSystem& files, const wxString& file, const wxString& backupPath);

// Puts newIndex, complete and on disk, in the place of paths.ChangedIndex, keeping the old index
// under backupPath first. So at every moment the index name holds the whole old or the whole new
// index, and a backup name holds a whole index or what it held before. The new index is left
// where it is when this fails.
IndexReplacement ReplaceIndex(FileSystem& files, const TransferPaths& paths,
                              const wxString& newIndex, const wxString& backupPath);

// Names no other run can be using: the prefix, a hyphen and six random letters or digits.
wxString UniqueName(const wxString& prefix);

// Makes something under a unique name by an operation that fails with EEXIST when the name is
// taken, trying other names then. The name made, or why none could be.
template <typename Make> ResultOr<wxString> MakeUnique(const wxString& prefix, Make make);

// Removes what earlier runs of this block, killed before they could tidy up, left beside the
// index: new indexes and backup scratch copies. Only while this run holds the block's lock, so
// no live run can own them.
void RemoveLeftovers(FileSystem& files, const TransferPaths& paths);

// The same for any file a run replaces: what killed runs left beside it under its name followed
// by one of the kinds (".fixed"), bare or with a unique suffix.
void RemoveLeftoversBeside(FileSystem& files, const wxString& file,
                           std::initializer_list<const char*> kinds);

template <typename Make> ResultOr<wxString> MakeUnique(const wxString& prefix, Make make) {
    Result made;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString name = UniqueName(prefix);
        made = make(name);
        if (made) {
            return name;
        }
        if (made.SystemError() != EEXIST) {
            break;
        }
    }
    return made;
}
