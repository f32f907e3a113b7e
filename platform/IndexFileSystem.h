#pragma once

#include <wx/string.h>

class wxFile;

// What lies under a name, the name itself looked at (a symbolic link is not followed).
enum class FileKind {
    Missing,
    RegularFile,
    SymbolicLink, // dangling or not
    Folder,
    Other, // a named pipe, a device, a socket
};

// The file operations by which a new index is written and put in the place of the old one. The
// transfer goes through this class for every step that changes what lies on disk under the
// block's names, so that tests can fail any step or stop the program right after it.
//
// An operation that fails leaves the system's reason in errno (0 where it is no system call's:
// a name that is not a file on a disk). SystemReason() turns it into text for the user.
class IndexFileSystem {
public:
    virtual ~IndexFileSystem() = default;

    virtual FileKind KindOf(const wxString& path);

    // Where a path ends up on disk, every symbolic link followed; empty when it leads nowhere.
    virtual wxString ResolveLinks(const wxString& path);

    // Opens what lies on a disk for reading: a regular file, or a link to one. A named pipe, a
    // device or a folder is refused (errno 0, or EISDIR for a folder): a pipe would block the
    // open, a device never ends, and neither is an index or a PLX file.
    virtual bool OpenForReading(wxFile& file, const wxString& path);

    // Removes a file or a symbolic link itself, never what a link points to, and never a folder.
    // True when nothing of that name is left.
    virtual bool Remove(const wxString& path);

    // Creates a new file for writing, readable by its owner alone until CopyOwnerAndMode; fails
    // (EEXIST) when anything of that name exists, so it never writes through a symbolic link or
    // into a file another run has made.
    virtual bool CreateFresh(wxFile& file, const wxString& path);

    // Gives a file the owner, group and access rights of another, so that a new index belongs
    // to, and can be read and written by, the same people as the one it replaces. Where the
    // process may not set them (another user's file, a file system without owners), `warning`
    // says what the new file has instead; it stays empty when all three were kept.
    virtual void CopyOwnerAndMode(const wxFile& from, const wxFile& to, wxString& warning);

    // Hands everything written to the disk and closes the file; false when any of it may be lost.
    virtual bool FlushAndClose(wxFile& file);

    // Gives an existing file a second name, which must be free; false where the file system has
    // no hard links.
    virtual bool HardLink(const wxString& existing, const wxString& link);

    // Copies a file into a new file of a free name, with its owner and access rights as far as
    // they can be set, and flushes it to the disk.
    virtual bool Copy(const wxString& from, const wxString& to);

    // Gives a file a new name in one step, replacing whatever had that name: at no moment is the
    // target name missing or half written.
    virtual bool Rename(const wxString& from, const wxString& to);

    // Makes the folder's entries (names created, renamed or removed) last through a power cut.
    virtual bool SyncFolder(const wxString& folder);
};

// The operating system's files.
IndexFileSystem& SystemFileSystem();

// The system's text for an errno value from the operations above.
wxString SystemReason(int error);
