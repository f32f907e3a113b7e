#include "platform/DiskFile.h"

#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include "platform/WindowsPath.h"

namespace {

// Others may read, write, rename and delete a file while we hold it, as POSIX allows: a new
// index can then be renamed over the one being read.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Hands an open handle to the C runtime as a binary descriptor (no 0A → 0D 0A translation) and
// to the file object, which closes it.
bool AttachHandle(wxFile& file, HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return false;
    }
    file.Attach(fd);
    return true;
}

DWORD AttributesOf(const wxString& path) {
    return ::GetFileAttributesW(WindowsPath(path).c_str());
}

} // namespace

bool CreateNewDiskFile(wxFile& file, const wxString& path, long& systemError, bool& nameTaken) {
    // CREATE_NEW fails on any existing name; with FILE_FLAG_OPEN_REPARSE_POINT a link of that
    // name, dangling or not, is never followed.
    // WRITE_DAC, which a file's owner always has: the caller may give it the access list of the
    // file it replaces.
    const HANDLE handle = ::CreateFileW(
        WindowsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        systemError = static_cast<long>(error);
        nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                    (error == ERROR_ACCESS_DENIED && DiskEntryExists(path));
        return false;
    }
    if (!AttachHandle(file, handle, 0)) {
        systemError = ERROR_TOO_MANY_OPEN_FILES;
        nameTaken = false;
        ::DeleteFileW(WindowsPath(path).c_str()); // the file just made, never a link or a folder
        return false;
    }
    return true;
}

bool ReplaceByRename(const wxString& from, const wxString& to, long& systemError) {
    // Write-through: the call returns when the new name is on the disk. No copying: a rename
    // that cannot happen in one step fails instead.
    if (!::MoveFileExW(WindowsPath(from).c_str(), WindowsPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        systemError = static_cast<long>(::GetLastError());
        return false;
    }
    return true;
}

bool DiskEntryExists(const wxString& path) {
    // The attributes of a link are its own: a dangling link exists.
    return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool MakeHardLink(const wxString& existing, const wxString& link) {
    // Fails on FAT, exFAT and most network shares; the caller copies instead.
    return ::CreateHardLinkW(WindowsPath(link).c_str(), WindowsPath(existing).c_str(), nullptr) !=
           0;
}

bool CanListFolder(const wxString& folder, long& systemError) {
    std::wstring pattern = WindowsPath(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return true; // listed, and empty
        }
        systemError = static_cast<long>(error);
        return false;
    }
    ::FindClose(search);
    return true;
}

bool IsMissingError(long systemError) {
    return systemError == ERROR_FILE_NOT_FOUND || systemError == ERROR_PATH_NOT_FOUND;
}
