#include "platform/PathNormalisation.h"

#include <vector>

#include <windows.h>

wxString NormalisePath(const wxString& path) {
    if (path.empty()) {
        return path;
    }
    // The system's own rule: relative to the current folder (of the path's drive), '/' and '\'
    // alike, repeated separators and "." dropped, ".." the lexical parent (as Windows resolves
    // it, links or not).
    const std::wstring given = path.ToStdWstring();
    const DWORD needed = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length = ::GetFullPathNameW(given.c_str(), needed + 1, buffer.data(), nullptr);
    if (length == 0 || length > needed) {
        return path;
    }
    wxString full(buffer.data(), length);
    // No trailing separator, but a drive's root keeps its own ("C:\").
    while (full.length() > 3 && (full.Last() == '\\' || full.Last() == '/')) {
        full.RemoveLast();
    }
    return full;
}
