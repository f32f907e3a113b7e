#pragma once

#include <wx/string.h>

class wxFile;

// The file operations by which a new index is written and put in the place of the old one. The
// transfer goes through this class for every step that changes what lies on disk under the
// block's names, so that tests can fail any step or stop the program right after it.
class IndexFileSystem {
public:
    virtual ~IndexFileSystem() = default;

    // True when anything of that name exists; a symbolic link counts as itself, dangling or not.
    virtual bool Exists(const wxString& path);

    // Removes a file or a symbolic link itself, never what a link points to, and never a folder.
    // True when nothing of that name is left.
    virtual bool Remove(const wxString& path);

    // Creates a new file for writing; fails when anything of that name exists, so it never
    // writes through a symbolic link or into a file someone else has opened.
    virtual bool CreateFresh(wxFile& file, const wxString& path);

    // Gives a file the access rights of another, so that a new index can be read and written by
    // the same people as the one it replaces. False where they cannot be set.
    virtual bool CopyPermissions(const wxString& from, const wxString& to);

    // Hands everything written to the disk and closes the file; false when any of it may be lost.
    virtual bool FlushAndClose(wxFile& file);

    // Gives an existing file a second name; false where the file system has no hard links.
    virtual bool HardLink(const wxString& existing, const wxString& link);

    // Copies a file into a new file of the given name and flushes it to the disk.
    virtual bool Copy(const wxString& from, const wxString& to);

    // Gives a file a new name in one step, replacing whatever had that name: at no moment is the
    // target name missing or half written.
    virtual bool Rename(const wxString& from, const wxString& to);

    // Makes the folder's entries (names created, renamed or removed) last through a power cut.
    virtual bool SyncFolder(const wxString& folder);
};

// The operating system's files.
IndexFileSystem& SystemFileSystem();
