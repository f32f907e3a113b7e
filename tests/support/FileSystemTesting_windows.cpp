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

std::tm LocalTime(time_t seconds) {
    std::tm local{};
    ::localtime_s(&local, &seconds);
    return local;
}

} // namespace testkit
