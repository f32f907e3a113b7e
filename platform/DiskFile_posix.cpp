/*
 * Provides the disk calls through POSIX calls and std::filesystem. Failures of the POSIX calls
 * leave errno in systemError, while the std::filesystem calls take an error_code, so they return
 * false instead of throwing.
 */
#include "platform/DiskFile.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

namespace fs = std::filesystem;

namespace {
fs::path ToPath(const wxString& path) {
    return fs::path(std::string(path.fn_str()));
}
} // namespace

bool CreateNewDiskFile(wxFile& file, const wxString& path, long& systemError, bool& nameTaken) {
    // O_EXCL refuses any existing name, a dangling link included; the mode is the usual one for
    // a new file, narrowed by the user's umask.
    const int fd =
        ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        systemError = errno;
        nameTaken = errno == EEXIST;
        return false;
    }
    // The wxFile owns the descriptor from here and closes it.
    file.Attach(fd);
    return true;
}

bool ReplaceByRename(const wxString& from, const wxString& to, long& systemError) {
    if (::rename(from.fn_str(), to.fn_str()) != 0) {
        systemError = errno;
        return false;
    }
    return true;
}

bool DiskEntryExists(const wxString& path) {
    std::error_code error;
    // symlink_status describes a link itself, and on error gives an unknown status, so any failed
    // lookup reads as absent.
    return fs::exists(fs::symlink_status(ToPath(path), error));
}

bool MakeHardLink(const wxString& existing, const wxString& link) {
    std::error_code error;
    fs::create_hard_link(ToPath(existing), ToPath(link), error);
    return !error;
}

bool CanListFolder(const wxString& folder, long& systemError) {
    // Read permission lets entries be listed, and search (execute) permission lets files inside be
    // reached; access checks with the real, not effective, user ids.
    if (::access(folder.fn_str(), R_OK | X_OK) != 0) {
        systemError = errno;
        return false;
    }
    return true;
}

bool IsMissingError(long systemError) {
    return systemError == ENOENT;
}
