// The copier's file operations on POSIX systems.

#include "platform/IndexFileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/file.h>

namespace {

// Keeps errno as the failing call left it while the caller cleans up.
class ErrnoKept {
public:
    ErrnoKept() : m_error(errno) {}
    ~ErrnoKept() { errno = m_error; }
    ErrnoKept(const ErrnoKept&) = delete;
    ErrnoKept& operator=(const ErrnoKept&) = delete;

private:
    int m_error;
};

// A user or group as a person reads it: its name where the system knows one, and its number.
wxString UserName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    return user ? wxString::Format("%s (%u)", user->pw_name, static_cast<unsigned>(uid))
                : wxString::Format("%u", static_cast<unsigned>(uid));
}

wxString GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? wxString::Format("%s (%u)", entry->gr_name, static_cast<unsigned>(gid))
                 : wxString::Format("%u", static_cast<unsigned>(gid));
}

} // namespace

FileKind IndexFileSystem::KindOf(const wxString& path) {
    struct stat status;
    if (::lstat(path.fn_str(), &status) != 0) {
        return FileKind::Missing;
    }
    if (S_ISLNK(status.st_mode)) {
        return FileKind::SymbolicLink;
    }
    if (S_ISREG(status.st_mode)) {
        return FileKind::RegularFile;
    }
    return S_ISDIR(status.st_mode) ? FileKind::Folder : FileKind::Other;
}

wxString IndexFileSystem::ResolveLinks(const wxString& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.fn_str(), nullptr),
                                                         &std::free);
    return resolved ? wxString(resolved.get(), *wxConvFileName) : wxString();
}

bool IndexFileSystem::OpenForReading(wxFile& file, const wxString& path) {
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(fd);
        errno = error;
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file.Attach(fd);
    return true;
}

bool IndexFileSystem::Remove(const wxString& path) {
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Missing) {
        return true;
    }
    if (kind == FileKind::Folder) {
        errno = EISDIR;
        return false;
    }
    return ::unlink(path.fn_str()) == 0 || errno == ENOENT;
}

bool IndexFileSystem::CreateFresh(wxFile& file, const wxString& path) {
    // Exclusive creation: an existing name, link or not, fails with EEXIST.
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    file.Attach(fd);
    return true;
}

void IndexFileSystem::CopyOwnerAndMode(const wxFile& from, const wxFile& to, wxString& warning) {
    warning.clear();
    struct stat source;
    if (::fstat(from.fd(), &source) != 0) {
        return;
    }
    // The owner first: a change of owner may clear the set-user and set-group bits.
    int ownerError = 0;
    if (::fchown(to.fd(), source.st_uid, source.st_gid) != 0) {
        ownerError = errno;
        // A user may still give their file a group they belong to.
        if (::fchown(to.fd(), static_cast<uid_t>(-1), source.st_gid) != 0) {
            ownerError = errno;
        }
    }
    const mode_t mode = source.st_mode & 07777;
    const int modeError = ::fchmod(to.fd(), mode) == 0 ? 0 : errno;

    struct stat made;
    if (::fstat(to.fd(), &made) != 0) {
        return;
    }
    if (made.st_uid == source.st_uid && made.st_gid == source.st_gid &&
        (made.st_mode & 07777) == mode) {
        return;
    }
    const int error = ownerError ? ownerError : modeError;
    warning = wxString::Format("the old one belonged to %s, group %s, with access rights %04o; "
                               "the new one belongs to %s, group %s, with access rights %04o",
                               UserName(source.st_uid), GroupName(source.st_gid),
                               static_cast<unsigned>(mode), UserName(made.st_uid),
                               GroupName(made.st_gid), static_cast<unsigned>(made.st_mode & 07777));
    if (error) {
        warning << " (" << SystemReason(error) << ")";
    }
}

bool IndexFileSystem::FlushAndClose(wxFile& file) {
    const bool flushed = ::fsync(file.fd()) == 0 || errno == EINVAL;
    const int flushError = errno;
    const bool closed = ::close(file.Detach()) == 0;
    if (!flushed) {
        errno = flushError;
    }
    return flushed && closed;
}

bool IndexFileSystem::HardLink(const wxString& existing, const wxString& link) {
    return ::link(existing.fn_str(), link.fn_str()) == 0;
}

bool IndexFileSystem::Rename(const wxString& from, const wxString& to) {
    // rename(2) swaps the name in one step. (wxRenameFile would fall back to copying, which can
    // leave the target half written.)
    return ::rename(from.fn_str(), to.fn_str()) == 0;
}

bool IndexFileSystem::SyncFolder(const wxString& folder) {
    const int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ErrnoKept kept;
    ::close(fd);
    return synced;
}

wxString SystemReason(int error) {
    if (error == 0) {
        return "not a file on a disk";
    }
    return wxString(std::strerror(error), wxConvLibc);
}
