#pragma once

#include <wx/string.h>

// The system's side of the temporary file a PLX file is written under (PlxOutputFile): how it
// is made, held and removed.
//
// Its writer holds a lock on it for its whole life. The lock ends with the process however the
// process ends, so a later run can tell a file whose writer was killed outright (nobody holds it:
// it may go) from one that another run is still writing (held: it stays). A program stopped by
// SIGINT, SIGTERM or SIGHUP removes its own temporary file before it ends.

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file being written, then end the program
// as the signal would have (the exit status still names the signal). SIGHUP ignored (nohup) stays
// ignored. Programs call this once at start; later calls do nothing.
void RemoveTemporaryFileOnStopSignals();

class TemporaryFileGuard {
public:
    TemporaryFileGuard() = default;
    ~TemporaryFileGuard(); // removes the file unless it was moved to its final name
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

    // Creates the file exclusively (an existing file or link of that name is never opened),
    // holds it, and makes it the file the stop signals remove. Returns a descriptor for writing,
    // which the caller owns (the guard keeps a hold of its own), or -1 with the system's error
    // in `error`: EEXIST when the name is taken, and then another name may be tried.
    int Create(const wxString& path, int& error);

    // Writes what the descriptor holds through to the disk and closes it. 0 or the system's
    // error; the descriptor is closed in either case.
    static int FlushAndClose(int descriptor);

    // Gives the file its final name, replacing what had that name, while still holding it.
    // 0 or the system's error (the file then stays the guard's, to be removed).
    int MoveTo(const wxString& finalPath);

    // Removes the file now, unless it was moved.
    void Remove();

private:
    void Release();

    wxString m_path;
    int m_hold = -1;             // a second descriptor of the file, locked, kept until it is gone
    bool m_removeOnStop = false; // the stop signals know its name
};

// Removes the file at the path when it is a temporary file that no writer holds any more (its
// writer was killed). False for anything else: a file being written, a link, a folder, a file
// this process may not open.
bool RemoveIfAbandoned(const wxString& path);
