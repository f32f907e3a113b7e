/*
 * Carries out each IndexFileSystem operation on the real disk through the DiskFile helpers. Copy
 * is built from a plain read loop plus CreateFresh and FlushAndClose. SystemFileSystem hands out
 * the single shared instance that is used when no substitute is given.
 */
#include "IndexFileSystem.h"

#include <vector>

#include <wx/file.h>

#include "tank/DiskFile.h"

bool IndexFileSystem::Exists(const wxString& path) {
    return DiskEntryExists(path);
}

bool IndexFileSystem::Remove(const wxString& path) {
    return RemoveDiskEntry(path);
}

bool IndexFileSystem::CreateFresh(wxFile& file, const wxString& path) {
    long error = 0;
    bool nameTaken = false;
    // The error code and the taken-name flag are dropped, so callers learn only whether creation
    // succeeded.
    return CreateNewDiskFile(file, path, error, nameTaken);
}

bool IndexFileSystem::CopyPermissions(const wxString& from, const wxString& to) {
    return CopyAccessRights(from, to);
}

bool IndexFileSystem::FlushAndClose(wxFile& file) {
    // Both steps run even when flushing fails, so the file is closed either way.
    const bool flushed = FlushDiskFile(file);
    const bool closed = file.Close();
    return flushed && closed;
}

bool IndexFileSystem::HardLink(const wxString& existing, const wxString& link) {
    return MakeHardLink(existing, link);
}

bool IndexFileSystem::Copy(const wxString& from, const wxString& to) {
    wxFile source;
    if (!source.Open(from, wxFile::read)) {
        return false;
    }
    wxFile target;
    if (!CreateFresh(target, to)) {
        return false;
    }
    // Copies one mebibyte at a time into a freshly created target, so an existing file with the
    // target's name makes the copy fail.
    std::vector<unsigned char> buffer(1024 * 1024);
    for (;;) {
        const ssize_t got = source.Read(buffer.data(), buffer.size());
        // On a failed read or short write the target closes as it goes out of scope, and its
        // partial contents stay on disk under that name.
        if (got == wxInvalidOffset) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (target.Write(buffer.data(), static_cast<size_t>(got)) != static_cast<size_t>(got)) {
            return false;
        }
    }
    return FlushAndClose(target);
}

bool IndexFileSystem::Rename(const wxString& from, const wxString& to) {
    // (wxRenameFile would fall back to copying, which can leave the target half written.)
    long error = 0;
    return ReplaceByRename(from, to, error);
}

bool IndexFileSystem::SyncFolder(const wxString& folder) {
    return SyncFolderEntries(folder);
}

IndexFileSystem& SystemFileSystem() {
    // Created on first use and shared by every caller afterwards.
    static IndexFileSystem system;
    return system;
}
