#include "FileSystemTesting.h"

#include <windows.h>

namespace testkit {

std::filesystem::path FsPath(const wxString& path) {
    return std::filesystem::path(path.ToStdWstring());
}

bool MakeSymbolicLink(const wxString& target, const wxString& link) {
    std::wstring to = target.ToStdWstring();
    for (wchar_t& c : to) {
        c = c == L'/' ? L'\\' : c;
    }
    return ::CreateSymbolicLinkW(link.wc_str(), to.c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}

std::tm LocalTime(time_t seconds) {
    std::tm local{};
    ::localtime_s(&local, &seconds);
    return local;
}

} // namespace testkit
