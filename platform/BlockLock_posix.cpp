#include "platform/BlockLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

BlockLock::BlockLock(const wxString& folder) {
    m_fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        m_state = State::Failed;
        return;
    }
    // flock, not fcntl's record locks: those belong to the process, and any close of the
    // folder anywhere in it would drop them.
    int locked;
    do {
        locked = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        m_state = State::Held;
        return;
    }
    m_error = errno;
    if (m_error == EWOULDBLOCK) {
        m_state = State::Busy;
    } else if (m_error == ENOLCK || m_error == EOPNOTSUPP || m_error == ENOSYS ||
               m_error == EINVAL) {
        m_state = State::Unsupported;
    } else {
        m_state = State::Failed;
    }
}

BlockLock::~BlockLock() {
    if (m_fd >= 0) {
        ::close(m_fd); // lets go of the lock
    }
}
