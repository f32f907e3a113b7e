#pragma once

#include <cerrno>
#include <initializer_list>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/transfer/TransferResult.h"

class FileSystem;
struct TransferPaths;

// Swapping a new file into the place of one of a block's files, its old content kept.

// The backup a change of the index writes: the first backup while that name is free, else the
// later one. An error when the first backup's name is taken by anything but a regular file
// (a link, dangling or not, a folder): writing the later backup then would leave no name that
// holds the index as it was recorded.
struct BackupChoice {
    wxString Path;
    wxString Error; // empty when Path may be written
};
BackupChoice ChooseBackupPath(FileSystem& files, const TransferPaths& paths);

// Puts newFile, complete and on disk, in the place of target, keeping what target holds as
// backup first (when backup is not empty): a hard link or copy renamed over the backup, the
// folder flushed, the rename, the folder flushed again. So at every moment the target's name holds
// the whole old or the whole new file, and the backup's name a whole file or what it held before.
// The stage that failed (KeepBackup, Swap) and its cause; newFile is left where it is then.
struct SwapOutcome {
    TransferStage Stage = TransferStage::None;
    ::Result Cause;
    bool BackupKept = false; // the backup's name holds what the target held
};
SwapOutcome SwapIntoPlace(FileSystem& files, const wxString& newFile, const wxString& target,
                          const wxString& backup);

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
