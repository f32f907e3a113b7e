#include "platform/WindowsPath.h"

#include <vector>

#include <windows.h>

std::wstring WindowsPath(const wxString& path) {
    const std::wstring given = path.ToStdWstring();
    if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0) {
        return given; // already in the system's own form
    }
    const DWORD needed = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return given;
    }
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length = ::GetFullPathNameW(given.c_str(), needed + 1, buffer.data(), nullptr);
    if (length == 0 || length > needed) {
        return given;
    }
    std::wstring full(buffer.data(), length);
    // Below the limit the plain form works everywhere (and on Wine's own drive mapping too).
    if (full.size() < MAX_PATH - 12) {
        return full;
    }
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2); // \\server\share\... → \\?\UNC\server\share\...
    }
    return L"\\\\?\\" + full;
}
