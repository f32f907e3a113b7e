#include "IndexFileSystem.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <wx/file.h>

#ifdef __UNIX__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
fs::path ToPath(const wxString& path) {
#ifdef __WINDOWS__
    return fs::path(path.ToStdWstring());
#else
    return fs::path(std::string(path.fn_str()));
#endif
}
} // namespace

bool IndexFileSystem::Exists(const wxString& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(ToPath(path), error));
}

bool IndexFileSystem::Remove(const wxString& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(ToPath(path), error);
    if (!fs::exists(status)) {
        return true;
    }
    if (fs::is_directory(status)) {
        return false;
    }
    fs::remove(ToPath(path), error);
    return !error;
}

bool IndexFileSystem::CreateFresh(wxFile& file, const wxString& path) {
    return file.Create(path, false); // exclusive creation: an existing name, link or not, fails
}

bool IndexFileSystem::CopyPermissions(const wxString& from, const wxString& to) {
    std::error_code error;
    const fs::file_status source = fs::status(ToPath(from), error);
    if (error) {
        return false;
    }
    fs::permissions(ToPath(to), source.permissions(), fs::perm_options::replace, error);
    return !error;
}

bool IndexFileSystem::FlushAndClose(wxFile& file) {
    const bool flushed = file.Flush(); // fsync where the platform has it
    const bool closed = file.Close();
    return flushed && closed;
}

bool IndexFileSystem::HardLink(const wxString& existing, const wxString& link) {
    std::error_code error;
    fs::create_hard_link(ToPath(existing), ToPath(link), error);
    return !error;
}

bool IndexFileSystem::Copy(const wxString& from, const wxString& to) {
    wxFile source;
    if (!source.Open(from, wxFile::read)) {
        return false;
    }
    wxFile target;
    if (!CreateFresh(target, to)) {
        return false;
    }
    std::vector<unsigned char> buffer(1024 * 1024);
    for (;;) {
        const ssize_t got = source.Read(buffer.data(), buffer.size());
        if (got == wxInvalidOffset) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (target.Write(buffer.data(), static_cast<size_t>(got)) != static_cast<size_t>(got)) {
            return false;
        }
    }
    return FlushAndClose(target);
}

bool IndexFileSystem::Rename(const wxString& from, const wxString& to) {
    // rename(2) on POSIX, MoveFileEx with replacing on Windows: both swap the name in one step.
    // (wxRenameFile would fall back to copying, which can leave the target half written.)
    std::error_code error;
    fs::rename(ToPath(from), ToPath(to), error);
    return !error;
}

bool IndexFileSystem::SyncFolder(const wxString& folder) {
#ifdef __UNIX__
    const int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return synced;
#else
    (void)folder; // no way to flush a folder's entries here
    return true;
#endif
}

IndexFileSystem& SystemFileSystem() {
    static IndexFileSystem system;
    return system;
}
