#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "base/Result.h"

class BlockLock;
class wxFile;
class FileSystem;
class TemporaryFileGuard;

// What lies under a name, the name itself looked at (a symbolic link is not followed).
enum class FileKind {
    Missing,
    RegularFile,
    SymbolicLink, // dangling or not
    Folder,
    Other, // a named pipe, a device, a socket
};

// An open file of a file system: its descriptor (a POSIX or C runtime one), the path it was opened
// by, and the file system every call on it goes through. Closed, errors unasked, when it dies.
class File {
public:
    File() = default;
    File(FileSystem& files, int descriptor, const wxString& path)
        : m_files(&files), m_descriptor(descriptor), m_path(path) {}
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept { *this = std::move(other); }
    File& operator=(File&& other) noexcept;

    // Takes over the descriptor of a file the toolkit opened (tools and tests make their files
    // so); every later call goes through `files`.
    static File Adopt(wxFile& file, const wxString& path, FileSystem& files);
    static File Adopt(wxFile& file, const wxString& path);

    bool IsOpened() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }
    const wxString& Path() const { return m_path; }

    // Up to count bytes from the current position; 0 at the end of the file.
    ResultOr<size_t> Read(void* data, size_t count);
    // Bytes the file took of count: fewer when the disk filled up on the way.
    ResultOr<size_t> Write(const void* data, size_t count);
    Result Seek(uint64_t offset);
    // The file's length in bytes, or why it cannot be told.
    ResultOr<uint64_t> Length();
    // The file will be read from start to end: the system may read further ahead of each read.
    void AdviseSequentialReading();
    // Hands everything written to the disk and closes the file; a failure says some may be lost.
    Result FlushAndClose();
    // Closes the file, for a run that has failed already: nothing written is worth a failure.
    void Close();
    // Gives up the descriptor to the caller, who closes it.
    int Release();

private:
    FileSystem* m_files = nullptr;
    int m_descriptor = -1;
    wxString m_path;
};

// Every system call the engines make on files and folders. The engines are handed one (the
// system's when none is given), so a test can give them one that fails any call. Failures come
// back as a Result naming the step, the path and the system's error, with the system's reason in
// its words; the engines tell them to the user in their own.
//
// Reads and writes are asked for in large chunks (readers and writers buffer), so a call through
// this class costs nothing per record.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // What lies under the name: Missing only when nothing is there (or a folder on its path is
    // missing); a name the system will not let us look at is a failure.
    virtual ResultOr<FileKind> KindOf(const wxString& path);

    // Where a path ends up on disk, every symbolic link followed; a failure when it leads nowhere.
    virtual ResultOr<wxString> ResolveLinks(const wxString& path);

    // The names of the plain files in a folder (links to them among them), in the order the
    // system lists them, matching the pattern ("*.tev"; empty for all), hidden ones when asked.
    // A folder that is missing, or whose entries cannot be listed and reached, is a failure.
    virtual Result ListFiles(const wxString& folder, const wxString& pattern, bool withHidden,
                             std::vector<wxString>& names);
    // The names of the sub-folders of a folder (links to them among them), as ListFiles lists
    // files.
    virtual Result ListFolders(const wxString& folder, const wxString& pattern, bool withHidden,
                               std::vector<wxString>& names);

    // The length of the file under the name, in bytes: made of the calls below.
    ResultOr<uint64_t> SizeOf(const wxString& path);
    // What the name leads to, every symbolic link followed: Missing when nothing, or a dangling
    // link, is there.
    ResultOr<FileKind> KindFollowingLinks(const wxString& path);

    // Opens what lies on a disk for reading: a regular file, or a link to one. A named pipe, a
    // device or a folder is refused (system error 0, or EISDIR for a folder): a pipe would block
    // the open, a device never ends, and neither is an index or a PLX file.
    virtual Result OpenForReading(File& file, const wxString& path);

    // Creates a new file for writing, readable by its owner alone until CopyOwnerAndMode; fails
    // (EEXIST) when anything of that name exists, so it never writes through a symbolic link or
    // into a file another run has made.
    virtual Result CreateFresh(File& file, const wxString& path);

    // The PLX file's temporary file (see TemporaryFileGuard): created exclusively (EEXIST when
    // the name is taken) and held by the guard, which removes it on stop signals and when it
    // dies unless it was moved to its final name.
    virtual Result CreateTemporary(File& file, TemporaryFileGuard& guard, const wxString& path);
    // Gives the guard's file its final name, replacing what had that name, in one step.
    virtual Result MoveTemporary(TemporaryFileGuard& guard, const wxString& finalPath);
    // Removes a temporary file that no writer holds any more (its writer was killed). False for
    // anything else: a file being written, a link, a folder, a file this process may not open.
    virtual bool RemoveIfAbandoned(const wxString& path);

    virtual ResultOr<size_t> Read(File& file, void* data, size_t count);
    virtual ResultOr<size_t> Write(File& file, const void* data, size_t count);
    virtual Result Seek(File& file, uint64_t offset);
    virtual ResultOr<uint64_t> Length(File& file);
    virtual void AdviseSequentialReading(File& file);
    virtual Result FlushAndClose(File& file);
    virtual void Close(File& file);

    // Gives a file the owner, group and access rights of another, so that a new index belongs
    // to, and can be read and written by, the same people as the one it replaces. Where the
    // process may not set them (another user's file, a file system without owners), `warning`
    // says what the new file has instead; it stays empty when all three were kept.
    virtual void CopyOwnerAndMode(const File& from, const File& to, wxString& warning);

    // Removes a file or a symbolic link itself, never what a link points to, and never a folder.
    // Done when nothing of that name is left.
    virtual Result Remove(const wxString& path);

    // Gives an existing file a second name, which must be free; fails where the file system has
    // no hard links.
    virtual Result HardLink(const wxString& existing, const wxString& link);

    // Copies a file into a new file of a free name, with its owner and access rights as far as
    // they can be set, and flushes it to the disk. Made of the calls above.
    virtual Result Copy(const wxString& from, const wxString& to);

    // Gives a file a new name in one step, replacing whatever had that name: at no moment is the
    // target name missing or half written.
    virtual Result Rename(const wxString& from, const wxString& to);

    // Makes a folder inside an existing one, readable and writable as the user's umask allows.
    // Done when a folder of that name is there already; EEXIST when the name holds anything else.
    virtual Result MakeFolder(const wxString& path);

    // Makes the folder's entries (names created, renamed or removed) last through a power cut.
    virtual Result SyncFolder(const wxString& folder);

    // Tries once, without waiting, to lock the block whose index lies in the folder.
    virtual std::unique_ptr<BlockLock> LockBlock(const wxString& folder);
};

// The operating system's files.
FileSystem& SystemFileSystem();

// The system's text for an error code from the calls above.
wxString SystemReason(int error);

// A failure of a system call: "cannot <step> <path>: <the system's reason>".
Result SystemFailure(Step step, const wxString& path, int systemError);
