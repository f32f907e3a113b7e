#include "FileSystemTesting.h"

#include <windows.h>

#include <wx/filefn.h>

namespace testkit {

std::filesystem::path FsPath(const wxString& path) {
    return std::filesystem::path(path.ToStdWstring());
}

wxString NativePath(const wxString& posixPath) {
    wxString path = posixPath;
    path.Replace("/", "\\");
    return path.StartsWith("\\") ? wxGetCwd().Left(2) + path : path;
}

bool MakeSymbolicLink(const wxString& target, const wxString& link) {
    std::wstring to = target.ToStdWstring();
    for (wchar_t& c : to) {
        c = c == L'/' ? L'\\' : c;
    }
    return ::CreateSymbolicLinkW(link.wc_str(), to.c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}

void MakeHidden(const wxString& path) {
    ::SetFileAttributesW(path.wc_str(),
                         ::GetFileAttributesW(path.wc_str()) | FILE_ATTRIBUTE_HIDDEN);
}

FileHeldOpen::FileHeldOpen(const wxString& path)
    : m_handle(::CreateFileW(path.wc_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}

FileHeldOpen::~FileHeldOpen() {
    if (IsHeld()) {
        ::CloseHandle(m_handle);
    }
}

bool FileHeldOpen::IsHeld() const {
    return m_handle != INVALID_HANDLE_VALUE;
}

void MakeReadOnly(const wxString& path, bool readOnly) {
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    ::SetFileAttributesW(path.wc_str(), readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                 : (attributes & ~FILE_ATTRIBUTE_READONLY));
}

bool IsReadOnly(const wxString& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::tm LocalTime(time_t seconds) {
    std::tm local{};
    ::localtime_s(&local, &seconds);
    return local;
}

} // namespace testkit
