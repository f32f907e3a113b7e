// The file system's calls on POSIX systems.

#include "platform/FileSystem.h"
#include "platform/FolderListing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/intl.h>
#include <wx/log.h>

namespace {

// A user or group as a person reads it: its name where the system knows one, and its number.
wxString UserName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    // getpwuid answers null for a number with no user entry; then only the number shows, and uid 0
    // known as root reads "root (0)".
    return user ? wxString::Format("%s (%u)", user->pw_name, static_cast<unsigned>(uid))
                : wxString::Format("%u", static_cast<unsigned>(uid));
}

wxString GroupName(gid_t gid) {
    // As UserName, for groups: a null getgrgid gives the bare number.
    const group* entry = ::getgrgid(gid);
    return entry ? wxString::Format("%s (%u)", entry->gr_name, static_cast<unsigned>(gid))
                 : wxString::Format("%u", static_cast<unsigned>(gid));
}

} // namespace

ResultOr<FileKind> FileSystem::KindOf(const wxString& path) {
    struct stat status;
    // lstat looks at the name itself, so a link, even a dangling one, reports SymbolicLink rather
    // than its target.
    if (::lstat(path.fn_str(), &status) != 0) {
        // ENOTDIR: a file stands where the path has a folder, so nothing can be under the name.
        if (errno == ENOENT || errno == ENOTDIR) {
            return FileKind::Missing;
        }
        // Any other error, such as EACCES on a folder on the path, is a failure rather than
        // Missing.
        return SystemFailure(Step::Open, path, errno);
    }
    if (S_ISLNK(status.st_mode)) {
        return FileKind::SymbolicLink;
    }
    if (S_ISREG(status.st_mode)) {
        return FileKind::RegularFile;
    }
    // Pipes, devices and sockets all come out as Other.
    return S_ISDIR(status.st_mode) ? FileKind::Folder : FileKind::Other;
}

ResultOr<wxString> FileSystem::ResolveLinks(const wxString& path) {
    // realpath with a null buffer allocates its result with malloc; the unique_ptr frees it on
    // every return.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.fn_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        // A dangling link or a missing folder on the way fails here with ENOENT or ENOTDIR, which
        // KindFollowingLinks reads as Missing.
        return SystemFailure(Step::Open, path, errno);
    }
    // Converted back with the file name converter, so fn_str gives the same bytes realpath
    // returned.
    return wxString(resolved.get(), *wxConvFileName);
}

Result FileSystem::OpenForReading(File& file, const wxString& path) {
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure(Step::Open, path, errno);
    }
    struct stat status;
    // fstat on the open descriptor looks at what was opened, not at what the name holds by now.
    if (::fstat(fd, &status) != 0) {
        // A disk that cannot tell what the file is says why; that is no answer that it is none.
        const int error = errno;
        ::close(fd);
        return SystemFailure(Step::Open, path, error);
    }
    if (!S_ISREG(status.st_mode)) {
        // A folder is EISDIR; a pipe, device or socket gets 0, which SystemReason tells as not a
        // file on a disk.
        const int error = S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(fd);
        return SystemFailure(Step::Open, path, error);
    }
    // Once the file is known to be regular, blocking mode comes back; a failed F_GETFL leaves the
    // flags as they are.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file = File(*this, fd, path);
    return Result();
}

Result FileSystem::Remove(const wxString& path) {
    // KindOf uses lstat, so a symbolic link is removed as itself and a folder is refused before
    // unlink is tried.
    const ResultOr<FileKind> kind = KindOf(path);
    if (!kind) {
        // The error KindOf met is kept, told as a Remove step.
        return SystemFailure(Step::Remove, path, kind.Failure().SystemError());
    }
    if (kind.Value() == FileKind::Missing) {
        return Result();
    }
    if (kind.Value() == FileKind::Folder) {
        return SystemFailure(Step::Remove, path, EISDIR);
    }
    // ENOENT here means the name went away between the look and the unlink, which still counts as
    // done.
    if (::unlink(path.fn_str()) == 0 || errno == ENOENT) {
        return Result();
    }
    return SystemFailure(Step::Remove, path, errno);
}

Result FileSystem::CreateFresh(File& file, const wxString& path) {
    // Exclusive creation: an existing name, link or not, fails with EEXIST.
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return SystemFailure(Step::Create, path, errno);
    }
    file = File(*this, fd, path);
    return Result();
}

ResultOr<size_t> FileSystem::Read(File& file, void* data, size_t count) {
    ssize_t got;
    do {
        got = ::read(file.Descriptor(), data, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // errno is saved before SystemFailure, whose own calls may change it.
        const int error = errno;
        return SystemFailure(Step::Read, file.Path(), error);
    }
    return static_cast<size_t>(got);
}

ResultOr<size_t> FileSystem::Write(File& file, const void* data, size_t count) {
    ssize_t written;
    do {
        written = ::write(file.Descriptor(), data, count);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        const int error = errno;
        return SystemFailure(Step::Write, file.Path(), error);
    }
    return static_cast<size_t>(written);
}

Result FileSystem::Seek(File& file, uint64_t offset) {
    // An offset beyond off_t's range would turn negative in the cast, so it is refused as EINVAL
    // first.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        return SystemFailure(Step::Seek, file.Path(), EINVAL);
    }
    if (::lseek(file.Descriptor(), static_cast<off_t>(offset), SEEK_SET) < 0) {
        const int error = errno;
        return SystemFailure(Step::Seek, file.Path(), error);
    }
    return Result();
}

ResultOr<uint64_t> FileSystem::Length(File& file) {
    struct stat status;
    if (::fstat(file.Descriptor(), &status) != 0) {
        return SystemFailure(Step::Read, file.Path(), errno);
    }
    // A negative size is told as EOVERFLOW rather than cast to a huge unsigned length.
    if (status.st_size < 0) {
        return SystemFailure(Step::Read, file.Path(), EOVERFLOW);
    }
    return static_cast<uint64_t>(status.st_size);
}

// Offset 0 with length 0 covers the whole file; the hint's result is ignored, for it changes no
// data.
void FileSystem::AdviseSequentialReading(File& file) {
#ifdef POSIX_FADV_SEQUENTIAL
    (void)::posix_fadvise(file.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
#else
    (void)file;
#endif
}

// Release marks the File closed before close runs; close's result is not looked at.
void FileSystem::Close(File& file) {
    ::close(file.Release());
}

void FileSystem::CopyOwnerAndMode(const File& from, const File& to, wxString& warning) {
    // Sets owner and group, then the mode, then reads back what the new file has; only a mismatch
    // fills warning.
    warning.clear();
    struct stat source;
    // When the source cannot be looked at, nothing is copied and warning stays empty.
    if (::fstat(from.Descriptor(), &source) != 0) {
        return;
    }
    // The owner first: a change of owner may clear the set-user and set-group bits.
    int ownerError = 0;
    if (::fchown(to.Descriptor(), source.st_uid, source.st_gid) != 0) {
        ownerError = errno;
        // A user may still give their file a group they belong to.
        if (::fchown(to.Descriptor(), static_cast<uid_t>(-1), source.st_gid) != 0) {
            ownerError = errno;
        }
    }
    // 07777 keeps the permission bits with the set-user, set-group and sticky bits, and drops the
    // file type.
    const mode_t mode = source.st_mode & 07777;
    const int modeError = ::fchmod(to.Descriptor(), mode) == 0 ? 0 : errno;

    struct stat made;
    if (::fstat(to.Descriptor(), &made) != 0) {
        return;
    }
    // Compared with what the file really has, so a change the system refused or altered without an
    // error still shows.
    if (made.st_uid == source.st_uid && made.st_gid == source.st_gid &&
        (made.st_mode & 07777) == mode) {
        return;
    }
    // An owner error, when there is one, is the one shown; otherwise the mode's, if any.
    const int error = ownerError ? ownerError : modeError;
    // Rights print as four octal digits, so 0640 shows as "0640".
    warning = wxString::Format("the old one belonged to %s, group %s, with access rights %04o; "
                               "the new one belongs to %s, group %s, with access rights %04o",
                               UserName(source.st_uid), GroupName(source.st_gid),
                               static_cast<unsigned>(mode), UserName(made.st_uid),
                               GroupName(made.st_gid), static_cast<unsigned>(made.st_mode & 07777));
    if (error) {
        warning << " (" << SystemReason(error) << ")";
    }
}

Result FileSystem::FlushAndClose(File& file) {
    const wxString path = file.Path();
    // EINVAL means the descriptor cannot be synced, which is taken as flushed.
    const bool flushed = ::fsync(file.Descriptor()) == 0 || errno == EINVAL;
    const int flushError = errno;
    // Released and closed even after a failed flush, so the File is closed on every return.
    const bool closed = ::close(file.Release()) == 0;
    const int closeError = errno;
    // A flush failure is told in preference to a close failure.
    if (!flushed) {
        return SystemFailure(Step::Flush, path, flushError);
    }
    return closed ? Result() : SystemFailure(Step::Close, path, closeError);
}

Result FileSystem::HardLink(const wxString& existing, const wxString& link) {
    if (::link(existing.fn_str(), link.fn_str()) != 0) {
        return SystemFailure(Step::Link, link, errno);
    }
    return Result();
}

Result FileSystem::Rename(const wxString& from, const wxString& to) {
    // rename(2) swaps the name in one step. (wxRenameFile would fall back to copying, which can
    // leave the target half written.)
    if (::rename(from.fn_str(), to.fn_str()) != 0) {
        // The failure names the target path.
        return SystemFailure(Step::Rename, to, errno);
    }
    return Result();
}

Result FileSystem::MakeFolder(const wxString& path) {
    // 0777 is narrowed by the process's umask.
    if (::mkdir(path.fn_str(), 0777) == 0) {
        return Result();
    }
    const int error = errno;
    // EEXIST counts as done only when the name already holds a folder; a file there, or a link
    // even to a folder, keeps the EEXIST since KindOf does not follow links.
    if (const ResultOr<FileKind> kind = KindOf(path);
        error == EEXIST && kind && kind.Value() == FileKind::Folder) {
        return Result();
    }
    return SystemFailure(Step::Create, path, error);
}

Result FileSystem::SyncFolder(const wxString& folder) {
    // O_DIRECTORY makes the open fail when the name is no folder.
    const int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure(Step::Flush, folder, errno);
    }
    // EINVAL and ENOTSUP, from file systems that cannot sync a folder, count as synced.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int error = errno;
    ::close(fd);
    return synced ? Result() : SystemFailure(Step::Flush, folder, error);
}

Result CheckFolderListable(const wxString& folder) {
    struct stat status;
    // stat follows links, so a link to a folder is checked as that folder.
    if (::stat(folder.fn_str(), &status) != 0) {
        return SystemFailure(Step::List, folder, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return SystemFailure(Step::List, folder, ENOTDIR);
    }
    // A folder that may be read but not searched lists names whose files cannot be reached.
    if (::access(folder.fn_str(), R_OK | X_OK) != 0) {
        return SystemFailure(Step::List, folder, errno);
    }
    return Result();
}

wxString SystemReason(int error) {
    // Error 0 is what OpenForReading gives a name that is no regular file or folder.
    if (error == 0) {
        return "not a file on a disk";
    }
    // strerror's text is in the C library's locale encoding, so wxConvLibc turns it into text.
    return wxString(std::strerror(error), wxConvLibc);
}
