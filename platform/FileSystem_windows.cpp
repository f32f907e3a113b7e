// The file system's calls on Windows. A failure's system error is an errno value, translated
// from the system's error code, so that the engines read one kind of code on every system.

#include "platform/FileSystem.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "platform/DiskFile.h"
#include "platform/HeldFile.h"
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

// The system error of a call on the path: a file held by another program, locked or read-only
// is told apart from the rest, which are told as the C runtime tells them.
int ErrnoOf(DWORD error, const wxString& path) {
    return IsHeldFileCode(error, path) ? kFileHeld : ErrnoOf(error);
}

// The last failed system call's failure at the step.
Result LastFailure(Step step, const wxString& path) {
    return SystemFailure(step, path, ErrnoOf(::GetLastError(), path));
}

DWORD AttributesOf(const wxString& path) {
    return ::GetFileAttributesW(WindowsPath(path).c_str());
}

HANDLE HandleOf(const File& file) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file.Descriptor()));
}

bool IsReadOnly(const wxString& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Sets or clears the read-only attribute of an open file, leaving its other attributes and its
// times as they are (a zero time is "unchanged").
bool SetReadOnly(HANDLE file, bool readOnly) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    const DWORD attributes = readOnly ? (basic.FileAttributes | FILE_ATTRIBUTE_READONLY)
                                      : (basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY);
    FILE_BASIC_INFO changed{};
    // FILE_ATTRIBUTE_NORMAL stands for "none"; zero would mean "leave them as they are".
    changed.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &changed, sizeof changed) != 0;
}

// A read-only file is a file no one may change, but its name may be given to another file, as
// on POSIX, whose rename ignores the replaced file's mode: the replaced file itself, which a
// backup's name still holds, stays read-only. Windows 10 since 1809 renames so on NTFS; false
// where it cannot (then the caller's rename has failed already and stays failed).
bool RenameOverReadOnly(const wxString& from, const wxString& to) {
    constexpr DWORD kReplaceIfExists = 0x1;
    constexpr DWORD kPosixSemantics = 0x2;
    constexpr DWORD kIgnoreReadOnly = 0x40;
    constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    const HANDLE source =
        ::CreateFileW(WindowsPath(from).c_str(), DELETE | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::wstring target = WindowsPath(to);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    const DWORD flags = kReplaceIfExists | kPosixSemantics | kIgnoreReadOnly;
    std::memcpy(buffer.data(), &flags, sizeof flags); // the union of ReplaceIfExists and Flags
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    const bool renamed = ::SetFileInformationByHandle(source, kRenameInfoEx, rename,
                                                      static_cast<DWORD>(buffer.size())) != 0;
    ::CloseHandle(source);
    return renamed;
}

// Removes a read-only file by its handle, as POSIX removes a name whatever the file's mode: the
// attribute goes for the removal and comes back, for the file's other names (a backup linked to
// it) keep it.
bool RemoveReadOnly(const wxString& path) {
    const HANDLE file = ::CreateFileW(
        WindowsPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool removed =
        SetReadOnly(file, false) &&
        ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    SetReadOnly(file, true);
    ::CloseHandle(file);
    return removed;
}

// What lies under the name, looked at directly: the file system's own calls look through this,
// not through KindOf, so that a test's file system counts and fails the calls its callers make.
ResultOr<FileKind> KindAt(const wxString& path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME) {
            return FileKind::Missing;
        }
        return SystemFailure(Step::Open, path, ErrnoOf(error, path));
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return FileKind::SymbolicLink; // a link or a junction, looked at as itself
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return FileKind::Folder;
    }
    return attributes & FILE_ATTRIBUTE_DEVICE ? FileKind::Other : FileKind::RegularFile;
}

} // namespace

ResultOr<FileKind> FileSystem::KindOf(const wxString& path) {
    return KindAt(path);
}

ResultOr<wxString> FileSystem::ResolveLinks(const wxString& path) {
    const HANDLE opened =
        ::CreateFileW(WindowsPath(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return LastFailure(Step::Open, path);
    }
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        ::GetFinalPathNameByHandleW(opened, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    const DWORD error = ::GetLastError();
    ::CloseHandle(opened);
    if (length == 0 || length >= buffer.size()) {
        return SystemFailure(Step::Open, path, length == 0 ? ErrnoOf(error) : ENAMETOOLONG);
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

Result FileSystem::OpenForReading(File& file, const wxString& path) {
    if (const ResultOr<FileKind> kind = KindAt(path); kind && kind.Value() == FileKind::Folder) {
        return SystemFailure(Step::Open, path, EISDIR);
    }
    const HANDLE handle = ::CreateFileW(WindowsPath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastFailure(Step::Open, path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        return SystemFailure(Step::Open, path,
                             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : 0);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return SystemFailure(Step::Open, path, EMFILE);
    }
    file = File(*this, fd, path);
    return Result();
}

Result FileSystem::Remove(const wxString& path) {
    const ResultOr<FileKind> kind = KindAt(path);
    if (!kind) {
        return SystemFailure(Step::Remove, path, kind.Failure().SystemError());
    }
    if (kind.Value() == FileKind::Missing) {
        return Result();
    }
    if (kind.Value() == FileKind::Folder) {
        return SystemFailure(Step::Remove, path, EISDIR);
    }
    if (::DeleteFileW(WindowsPath(path).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        return Result();
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && IsReadOnly(path) && RemoveReadOnly(path)) {
        return Result();
    }
    return SystemFailure(Step::Remove, path, ErrnoOf(error, path));
}

Result FileSystem::CreateFresh(File& file, const wxString& path) {
    long error = 0;
    bool nameTaken = false;
    wxFile created;
    if (!CreateNewDiskFile(created, path, error, nameTaken)) {
        return SystemFailure(Step::Create, path,
                             nameTaken ? EEXIST : ErrnoOf(static_cast<DWORD>(error)));
    }
    file = File::Adopt(created, path, *this);
    return Result();
}

ResultOr<size_t> FileSystem::Read(File& file, void* data, size_t count) {
    // The C runtime reads at most INT_MAX bytes at once; a shorter read is no failure.
    const unsigned int asked = static_cast<unsigned int>(std::min<size_t>(count, INT_MAX));
    const int got = ::_read(file.Descriptor(), data, asked);
    if (got < 0) {
        const int error = errno;
        return SystemFailure(Step::Read, file.Path(), error);
    }
    return static_cast<size_t>(got);
}

ResultOr<size_t> FileSystem::Write(File& file, const void* data, size_t count) {
    const unsigned int asked = static_cast<unsigned int>(std::min<size_t>(count, INT_MAX));
    const int written = ::_write(file.Descriptor(), data, asked);
    if (written < 0) {
        const int error = errno;
        return SystemFailure(Step::Write, file.Path(), error);
    }
    return static_cast<size_t>(written);
}

Result FileSystem::Seek(File& file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<__int64>::max())) {
        return SystemFailure(Step::Seek, file.Path(), EINVAL);
    }
    if (::_lseeki64(file.Descriptor(), static_cast<__int64>(offset), SEEK_SET) < 0) {
        const int error = errno;
        return SystemFailure(Step::Seek, file.Path(), error);
    }
    return Result();
}

ResultOr<uint64_t> FileSystem::Length(File& file) {
    const __int64 length = ::_filelengthi64(file.Descriptor());
    if (length < 0) {
        return SystemFailure(Step::Read, file.Path(), errno);
    }
    return static_cast<uint64_t>(length);
}

void FileSystem::AdviseSequentialReading(File&) {
    // Windows reads ahead of a file read front to back by itself.
}

void FileSystem::Close(File& file) {
    ::_close(file.Release());
}

namespace {

// Gives the new file the owner and the access list of the old one; says what it has instead
// where they could not be set.
void CopyOwnerAndAccessList(HANDLE from, HANDLE to, wxString& warning) {
    // The owner and the access list the old index has; what the folder passes on to its files
    // the new one inherits anyway.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(from, SE_FILE_OBJECT,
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
        ::SetSecurityInfo(to, SE_FILE_OBJECT, lists, nullptr, nullptr, dacl, nullptr);
    // Giving a file another owner takes a privilege most users lack: said, not failed. Most
    // often the owner is this user already.
    DWORD owned = ERROR_SUCCESS;
    PSID made = nullptr;
    PSECURITY_DESCRIPTOR madeDescriptor = nullptr;
    if (::GetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &made, nullptr, nullptr,
                          nullptr, &madeDescriptor) == ERROR_SUCCESS &&
        !(owner && made && ::EqualSid(owner, made))) {
        const HANDLE owning = ::ReOpenFile(
            to, WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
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

} // namespace

void FileSystem::CopyOwnerAndMode(const File& from, const File& to, wxString& warning) {
    warning.clear();
    CopyOwnerAndAccessList(HandleOf(from), HandleOf(to), warning);
    // A read-only index stays read-only: the flag is Windows' own part of a file's rights. Set
    // last, for Wine keeps it in the same Unix mode the access list sets. The file is written on
    // through the handle it was made with all the same.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(HandleOf(from), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && !SetReadOnly(HandleOf(to), true) &&
        warning.empty()) {
        warning = "the new one is not read-only as the old one was (" +
                  SystemReason(ErrnoOf(::GetLastError())) + ")";
    }
}

Result FileSystem::FlushAndClose(File& file) {
    const wxString path = file.Path();
    const bool flushed = ::FlushFileBuffers(HandleOf(file)) != 0;
    const int flushError = flushed ? 0 : ErrnoOf(::GetLastError());
    const bool closed = ::_close(file.Release()) == 0;
    if (!flushed) {
        return SystemFailure(Step::Flush, path, flushError);
    }
    return closed ? Result() : SystemFailure(Step::Close, path, EIO);
}

Result FileSystem::HardLink(const wxString& existing, const wxString& link) {
    // Fails on FAT, exFAT and most network shares; the caller copies instead.
    if (MakeHardLink(existing, link)) {
        return Result();
    }
    return LastFailure(Step::Link, link);
}

Result FileSystem::Rename(const wxString& from, const wxString& to) {
    long error = 0;
    if (ReplaceByRename(from, to, error)) {
        return Result();
    }
    if (error == ERROR_ACCESS_DENIED && IsReadOnly(to) && RenameOverReadOnly(from, to)) {
        return Result();
    }
    return SystemFailure(Step::Rename, to, ErrnoOf(static_cast<DWORD>(error), to));
}

Result FileSystem::MakeFolder(const wxString& path) {
    if (::CreateDirectoryW(WindowsPath(path).c_str(), nullptr)) {
        return Result();
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        const ResultOr<FileKind> kind = KindAt(path);
        return kind && kind.Value() == FileKind::Folder ? Result()
                                                        : SystemFailure(Step::Create, path, EEXIST);
    }
    return SystemFailure(Step::Create, path, ErrnoOf(error, path));
}

Result FileSystem::SyncFolder(const wxString&) {
    // A folder cannot be flushed on its own here; NTFS journals its entries, and every rename
    // is written through.
    return Result();
}

Result CheckFolderListable(const wxString& folder) {
    const DWORD attributes = AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastFailure(Step::List, folder);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return SystemFailure(Step::List, folder, ENOTDIR);
    }
    long error = 0;
    if (!CanListFolder(folder, error)) {
        return SystemFailure(Step::List, folder, ErrnoOf(static_cast<DWORD>(error), folder));
    }
    return Result();
}

bool IsHeldFileCode(unsigned long windowsError, const wxString& path) {
    switch (windowsError) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return true;
    case ERROR_ACCESS_DENIED: {
        // Denied a file that is there: it is held, or read-only. Denied a folder, or a name not
        // there, is the user's rights.
        const DWORD attributes = AttributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    default:
        return false;
    }
}

wxString SystemReason(int error) {
    if (error == 0) {
        return "not a file on a disk";
    }
    if (IsFileHeld(error)) {
        return "the file is open in another program or may not be changed";
    }
    return wxString(std::strerror(error), wxConvLibc);
}
