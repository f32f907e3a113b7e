#pragma once

#include <cerrno>

#include <wx/string.h>

// Windows will not let a program open, replace or remove a file that another program has open
// without sharing it or has locked part of, nor replace or change a read-only one, and calls
// most of that "Access denied", which sends the user looking at rights they have. The file
// system's calls give all of it one system error, kFileHeld, and the programs tell it in the
// words below, which say what to do. POSIX has no such failure: EACCES and EROFS are about the
// user's rights and the disk, and keep the system's own words.

#ifdef _WIN32
constexpr int kFileHeld = EBUSY;
#endif

// True when a system error from the file system's calls says that the file is held by another
// program, locked, or read-only; never on POSIX.
inline bool IsFileHeld(int systemError) {
#ifdef _WIN32
    return systemError == kFileHeld;
#else
    static_cast<void>(systemError);
    return false;
#endif
}

// "<path> is open in another program or may not be changed; close it and try again"
inline wxString HeldFileWords(const wxString& path) {
    return path + " is open in another program or may not be changed; close it and try again";
}

#ifdef _WIN32
// Whether a Windows error code of a call on the path means that the file is held: a sharing or
// lock violation, or access denied to a file that exists (held by a program that shares no
// deletion with it, or read-only), as against a folder the user may not write in.
bool IsHeldFileCode(unsigned long windowsError, const wxString& path);
#endif
