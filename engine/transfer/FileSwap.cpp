/*
 * Replaces a file so that its name holds either the old file or the whole new one. The file being
 * replaced is first kept under a backup name: it is hard-linked, or else copied, under a scratch
 * name, which is then renamed onto the backup. Only then is the new file renamed onto the target.
 * ChooseBackupPath keeps a first backup in place once it exists. UniqueName makes the
 * six-character suffixes that IsUniqueSuffix recognizes when RemoveLeftoversBeside clears what
 * earlier runs left beside a file.
 */
#include "engine/transfer/FileSwap.h"

#include <cstring>
#include <random>
#include <vector>

#include <wx/filename.h>

#include "engine/transfer/TransferPaths.h"
#include "platform/FileSystem.h"

namespace {

// Words for whatever, other than a regular file, holds the first backup's name, used in
// ChooseBackupPath's error.
const char* WhatIsThere(FileKind kind) {
    switch (kind) {
    case FileKind::SymbolicLink:
        return "a symbolic link";
    case FileKind::Folder:
        return "a folder";
    default:
        return "something that is not a file";
    }
}

// Matches exactly the suffix UniqueName appends, a '-' and six letters or digits, seven characters
// in all, e.g. "-a3ZQ9x". Nothing else beside a file counts as a leftover.
bool IsUniqueSuffix(const wxString& text) {
    if (text.length() != 7 || text[0] != '-') {
        return false;
    }
    for (size_t i = 1; i < text.length(); ++i) {
        if (!wxIsalnum(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

BackupChoice ChooseBackupPath(FileSystem& files, const TransferPaths& paths) {
    BackupChoice choice;
    const ResultOr<FileKind> looked = files.KindOf(paths.FirstBackup);
    // When the name cannot even be examined, the choice still names the first backup but carries
    // the error's words.
    if (!looked) {
        choice.Path = paths.FirstBackup;
        choice.Error = looked.Failure().Words();
        return choice;
    }
    const FileKind first = looked.Value();
    if (first == FileKind::Missing) {
        choice.Path = paths.FirstBackup;
    } else if (first == FileKind::RegularFile) {
        choice.Path = paths.LaterBackup;
    } else {
        choice.Path = paths.FirstBackup;
        choice.Error = wxString("the name is taken by ") + WhatIsThere(first) +
                       ", so the index as it was recorded would have no backup; move it away " +
                       "and try again";
    }
    return choice;
}

wxString UniqueName(const wxString& prefix) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per process. Six picks from 62 characters give 62^6, about 5.7e10, names per
    // prefix.
    static std::mt19937 generator{std::random_device{}()};
    // sizeof counts the string's terminating null (63), so the top index is 61, the last of the 62
    // characters.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    wxString name = prefix + "-";
    for (int i = 0; i < 6; ++i) {
        name << kLetters[pick(generator)];
    }
    return name;
}

Result KeepAs(FileSystem& files, const wxString& file, const wxString& backupPath) {
    // A hard link keeps the current content under the scratch name without copying it. Because the
    // target is later replaced by rename and not rewritten, the linked backup keeps the old
    // content. Copying is the fallback where linking fails.
    ResultOr<wxString> scratch = MakeUnique(
        backupPath + ".tmp", [&](const wxString& name) { return files.HardLink(file, name); });
    if (!scratch) {
        scratch = MakeUnique(backupPath + ".tmp",
                             [&](const wxString& name) { return files.Copy(file, name); });
    }
    if (!scratch) {
        return scratch.Failure();
    }
    // The scratch file reaches the backup name only once it is whole, so that name never holds a
    // partial copy.
    const Result renamed = files.Rename(scratch.Value(), backupPath);
    // Renaming a name onto another name of the same file changes nothing and leaves both (a
    // backup linked by an earlier run that stopped before its swap): the scratch name goes.
    files.Remove(scratch.Value());
    return renamed;
}

SwapOutcome SwapIntoPlace(FileSystem& files, const wxString& newFile, const wxString& target,
                          const wxString& backup) {
    SwapOutcome outcome;
    const wxString folder = FolderOf(target);
    if (!backup.empty()) {
        // The backup must be lasting before the target's name changes, so its folder is flushed at
        // once. A failure of either stops here with the target untouched; BackupKept still records
        // that the backup name was written.
        outcome.Cause = KeepAs(files, target, backup);
        if (outcome.Cause) {
            outcome.BackupKept = true;
            outcome.Cause = files.SyncFolder(folder);
        }
        if (!outcome.Cause) {
            outcome.Stage = TransferStage::KeepBackup;
            return outcome;
        }
    }
    // With an empty backup name, the new file goes straight onto the target.
    outcome.Cause = files.Rename(newFile, target);
    if (!outcome.Cause) {
        outcome.Stage = TransferStage::Swap;
        return outcome;
    }
    // The swap has happened; a folder that cannot be flushed now still holds a whole file under
    // its name, old or new, so this is not worth failing the change for.
    files.SyncFolder(folder);
    return outcome;
}

void RemoveLeftovers(FileSystem& files, const TransferPaths& paths) {
    RemoveLeftoversBeside(files, paths.ChangedIndex, {".fixed", ".orig.tmp", ".backup.tmp"});
}

void RemoveLeftoversBeside(FileSystem& files, const wxString& file,
                           std::initializer_list<const char*> kinds) {
    const wxString folderPath = FolderOf(file);
    // rfind gives npos when there is no separator, and npos + 1 wraps to 0, so the whole string is
    // taken as the file's name.
    const wxString fileName = file.substr(file.rfind(wxFileName::GetPathSeparator()) + 1);
    std::vector<wxString> names;
    // A folder that cannot be listed leaves everything in place, without an error.
    if (!files.ListFiles(folderPath, wxEmptyString, true, names)) {
        return;
    }
    std::vector<wxString> leftovers;
    for (const wxString& name : names) {
        if (!name.StartsWith(fileName)) {
            continue;
        }
        const wxString rest = name.substr(fileName.length());
        for (const char* kind : kinds) {
            // A name counts only when what follows the file's name is exactly a kind, or a kind
            // plus a UniqueName suffix; e.g. beside idx, idx.fixed and idx.fixed-a3ZQ9x go but
            // idx.fixed.old stays.
            if (rest == kind ||
                (rest.StartsWith(kind) && IsUniqueSuffix(rest.substr(strlen(kind))))) {
                // The path is rebuilt from the full path of the file, so it lies in the folder
                // that was listed.
                leftovers.push_back(file + rest);
            }
        }
    }
    for (const wxString& leftover : leftovers) {
        files.Remove(leftover);
    }
}
