#include "FileSystemTesting.h"

#include <string>

#include <unistd.h>

namespace testkit {

std::filesystem::path FsPath(const wxString& path) {
    return std::filesystem::path(std::string(path.fn_str()));
}

wxString NativePath(const wxString& posixPath) {
    return posixPath;
}

bool MakeSymbolicLink(const wxString& target, const wxString& link) {
    return ::symlink(target.fn_str(), link.fn_str()) == 0;
}

void MakeHidden(const wxString&) {}

std::tm LocalTime(time_t seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

} // namespace testkit
