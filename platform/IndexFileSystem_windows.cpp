// The copier's file operations on Windows. Failures leave an errno value, as the transfer
// expects them, translated from the system's error code.

#include "platform/IndexFileSystem.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <wx/file.h>

#include "platform/DiskFile.h"
#include "platform/WindowsPath.h"

namespace {

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return ENOSYS;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

// Sets errno from the last failed system call; false, for returning.
bool Failed() {
    errno = ErrnoOf(::GetLastError());
    return false;
}

DWORD AttributesOf(const wxString& path) {
    return ::GetFileAttributesW(WindowsPath(path).c_str());
}

HANDLE HandleOf(const wxFile& file) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file.fd()));
}

} // namespace

FileKind IndexFileSystem::KindOf(const wxString& path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return FileKind::Missing;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return FileKind::SymbolicLink; // a link or a junction, looked at as itself
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return FileKind::Folder;
    }
    return attributes & FILE_ATTRIBUTE_DEVICE ? FileKind::Other : FileKind::RegularFile;
}

wxString IndexFileSystem::ResolveLinks(const wxString& path) {
    const HANDLE opened =
        ::CreateFileW(WindowsPath(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return wxString();
    }
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        ::GetFinalPathNameByHandleW(opened, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    ::CloseHandle(opened);
    if (length == 0 || length >= buffer.size()) {
        return wxString();
    }
    wxString resolved(buffer.data(), length);
    // The system's own form names a drive as \\?\C:\ and a share as \\?\UNC\server\share.
    if (resolved.StartsWith("\\\\?\\UNC\\")) {
        resolved = "\\\\" + resolved.Mid(8);
    } else if (resolved.StartsWith("\\\\?\\")) {
        resolved = resolved.Mid(4);
    }
    return resolved;
}

bool IndexFileSystem::OpenForReading(wxFile& file, const wxString& path) {
    if (KindOf(path) == FileKind::Folder) {
        errno = EISDIR;
        return false;
    }
    const HANDLE handle = ::CreateFileW(WindowsPath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Failed();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        errno = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : 0;
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
        return false;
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
    if (::DeleteFileW(WindowsPath(path).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    return Failed();
}

bool IndexFileSystem::CreateFresh(wxFile& file, const wxString& path) {
    long error = 0;
    bool nameTaken = false;
    if (CreateNewDiskFile(file, path, error, nameTaken)) {
        return true;
    }
    errno = nameTaken ? EEXIST : ErrnoOf(static_cast<DWORD>(error));
    return false;
}

void IndexFileSystem::CopyOwnerAndMode(const wxFile& from, const wxFile& to, wxString& warning) {
    warning.clear();
    // The owner and the access list the old index has; what the folder passes on to its files
    // the new one inherits anyway.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(HandleOf(from), SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION lists =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD listed =
        ::SetSecurityInfo(HandleOf(to), SE_FILE_OBJECT, lists, nullptr, nullptr, dacl, nullptr);
    // Giving a file another owner takes a privilege most users lack: said, not failed. Most
    // often the owner is this user already.
    DWORD owned = ERROR_SUCCESS;
    PSID made = nullptr;
    PSECURITY_DESCRIPTOR madeDescriptor = nullptr;
    if (::GetSecurityInfo(HandleOf(to), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &made, nullptr,
                          nullptr, nullptr, &madeDescriptor) == ERROR_SUCCESS &&
        !(owner && made && ::EqualSid(owner, made))) {
        const HANDLE owning = ::ReOpenFile(
            HandleOf(to), WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (owning == INVALID_HANDLE_VALUE) {
            owned = ::GetLastError();
        } else {
            owned = ::SetSecurityInfo(owning, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner,
                                      nullptr, nullptr, nullptr);
            ::CloseHandle(owning);
        }
    }
    if (madeDescriptor) {
        ::LocalFree(madeDescriptor);
    }
    ::LocalFree(descriptor);
    if (listed != ERROR_SUCCESS) {
        warning = "the new one has the access rights of its folder, not those of the old one (" +
                  SystemReason(ErrnoOf(listed)) + ")";
    } else if (owned != ERROR_SUCCESS) {
        warning = "the new one belongs to this user, not to the old one's owner (" +
                  SystemReason(ErrnoOf(owned)) + ")";
    }
}

bool IndexFileSystem::FlushAndClose(wxFile& file) {
    const bool flushed = ::FlushFileBuffers(HandleOf(file)) != 0;
    const int flushError = flushed ? 0 : ErrnoOf(::GetLastError());
    const bool closed = ::_close(file.Detach()) == 0;
    if (!flushed) {
        errno = flushError;
    }
    return flushed && closed;
}

bool IndexFileSystem::HardLink(const wxString& existing, const wxString& link) {
    // Fails on FAT, exFAT and most network shares; the caller copies instead.
    return MakeHardLink(existing, link) || Failed();
}

bool IndexFileSystem::Rename(const wxString& from, const wxString& to) {
    long error = 0;
    if (ReplaceByRename(from, to, error)) {
        return true;
    }
    errno = ErrnoOf(static_cast<DWORD>(error));
    return false;
}

bool IndexFileSystem::SyncFolder(const wxString&) {
    // A folder cannot be flushed on its own here; NTFS journals its entries, and every rename
    // is written through.
    return true;
}

wxString SystemReason(int error) {
    if (error == 0) {
        return "not a file on a disk";
    }
    return wxString(std::strerror(error), wxConvLibc);
}
