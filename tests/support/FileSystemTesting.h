#pragma once

#include <ctime>
#include <filesystem>

#include <wx/string.h>

namespace testkit {

// The path as the standard library's file calls take it: the name's bytes on POSIX, its
// UTF-16 text on Windows.
std::filesystem::path FsPath(const wxString& path);

// An absolute path written with '/' as this platform gives it back: as it is on POSIX; on
// Windows with backslashes, on the drive of the current folder.
wxString NativePath(const wxString& posixPath);

// Makes a symbolic link; false where the system does not let this user make one (Windows
// without the privilege or developer mode).
bool MakeSymbolicLink(const wxString& target, const wxString& link);

// Makes a file hidden as the platform hides files: a name starting with '.' is hidden already
// on POSIX; Windows hides by an attribute.
void MakeHidden(const wxString& path);

#ifdef _WIN32
// Holds a file open sharing nothing, as a program that works on it may: while it lives, no other
// program can open, replace or remove the file.
class FileHeldOpen {
public:
    explicit FileHeldOpen(const wxString& path);
    ~FileHeldOpen();
    FileHeldOpen(const FileHeldOpen&) = delete;
    FileHeldOpen& operator=(const FileHeldOpen&) = delete;
    bool IsHeld() const;

private:
    void* m_handle;
};

// Sets or clears a file's read-only attribute; true when it is set afterwards.
void MakeReadOnly(const wxString& path, bool readOnly = true);
bool IsReadOnly(const wxString& path);
#endif

// The local calendar time of seconds since 1970.
std::tm LocalTime(time_t seconds);

} // namespace testkit

// Tests whose subject exists on one platform only (POSIX access rights, named pipes, mounting a
// file system, another user) skip on the others and say why.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << "not on Windows: " << why
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif
