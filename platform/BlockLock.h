#pragma once

#include <wx/string.h>

// One change of a block at a time, across processes: an exclusive advisory lock on the folder
// that holds the block's index, held while the object lives. The folder is never renamed by a
// transfer, so every run of either program meets the same lock, and the system lets go of it
// when the process ends, however it ends: a killed run leaves no lock behind.
class BlockLock {
public:
    enum class State {
        Held,        // this run alone may change the block
        Busy,        // another run holds it; nothing may be changed
        Unsupported, // the file system keeps no locks; the run goes on without one
        Failed,      // the folder could not be opened for locking (Error() says why)
    };

    // Tries once, without waiting.
    explicit BlockLock(const wxString& folder);
    ~BlockLock();
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

    State GetState() const { return m_state; }
    int Error() const { return m_error; } // errno of the failed open or lock

private:
    int m_fd = -1;
    State m_state = State::Failed;
    int m_error = 0;
};
