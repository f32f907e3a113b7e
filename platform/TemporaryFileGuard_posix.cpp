#include "platform/TemporaryFileGuard.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The one file the stop signals remove. A handler may touch nothing but lock-free atomics and a
// buffer filled in advance, so the name waits here in a fixed buffer, and the state tells the
// handler (which may run on any thread of the desktop program) whether the buffer is whole.
enum SlotState : int { kEmpty, kFilling, kArmed, kRemoving };
std::atomic<int> g_slotState{kEmpty};
char g_slotPath[PATH_MAX];
static_assert(std::atomic<int>::is_always_lock_free);

// A handler on another thread is removing the file and ending the program: the buffer is its.
[[noreturn]] void WaitForTheEnd() {
    for (;;) {
        pause();
    }
}

bool Arm(const char* path) {
    const size_t length = std::strlen(path);
    if (length >= sizeof g_slotPath) {
        return false;
    }
    int expected = kEmpty;
    if (!g_slotState.compare_exchange_strong(expected, kFilling)) {
        if (expected == kRemoving) {
            WaitForTheEnd();
        }
        return false; // another file of this process has the slot; a later run removes this one
    }
    std::memcpy(g_slotPath, path, length + 1);
    g_slotState.store(kArmed);
    return true;
}

void Disarm() {
    int expected = kArmed;
    if (!g_slotState.compare_exchange_strong(expected, kEmpty) && expected == kRemoving) {
        WaitForTheEnd();
    }
}

extern "C" void RemoveArmedFileAndStop(int signal) {
    const int savedError = errno;
    int expected = kArmed;
    if (g_slotState.compare_exchange_strong(expected, kRemoving)) {
        unlink(g_slotPath);
    }
    // SA_RESETHAND gave the signal its default action back: raised again, it ends the program
    // as soon as this handler returns, and the exit status names it.
    raise(signal);
    errno = savedError;
}

// Keeps the stop signals waiting on this thread while a file is made and named in the slot, so
// that none finds it made but not yet known.
class StopSignalsWaiting {
public:
    StopSignalsWaiting() {
        sigset_t stop;
        sigemptyset(&stop);
        for (int signal : kStopSignals) {
            sigaddset(&stop, signal);
        }
        pthread_sigmask(SIG_BLOCK, &stop, &m_previous);
    }
    ~StopSignalsWaiting() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    StopSignalsWaiting(const StopSignalsWaiting&) = delete;
    StopSignalsWaiting& operator=(const StopSignalsWaiting&) = delete;

private:
    sigset_t m_previous;
};

// The open file is still the one that bears the name.
bool StillNamedBy(int descriptor, const char* path) {
    struct stat open {};
    struct stat named {};
    return fstat(descriptor, &open) == 0 && open.st_nlink > 0 && lstat(path, &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The folder part of a path: what comes before its last separator.
std::string FolderOf(const char* path) {
    const char* last = std::strrchr(path, '/');
    if (!last) {
        return ".";
    }
    return last == path ? "/" : std::string(path, last);
}

// A second descriptor of the named file for its lock, which stays when the writer closes its own.
// False, with the file removed again and the system's error, where there is none to be had.
bool TakeHold(int descriptor, const char* path, int& hold, int& error) {
    hold = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (hold >= 0) {
        return true;
    }
    error = errno;
    unlink(path);
    close(descriptor);
    return false;
}

// The first way: an unnamed file in the folder, held before it is given its name, so that no
// other run ever finds it unheld. Returns a descriptor for writing and sets `hold`, or -1 with the
// system's error, or -1 with `error` 0 where the file system or the system cannot make files this
// way (then the file is made by name).
int CreateHeldUnnamed(const char* path, int& hold, int& error) {
    error = 0;
    const int descriptor = open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return -1;
    }
    while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
    // A link never replaces an existing name, a dangling link included.
    if (linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0) {
        error = errno == EEXIST ? EEXIST : 0;
        close(descriptor);
        return -1;
    }
    if (!TakeHold(descriptor, path, hold, error)) {
        return -1;
    }
    return descriptor;
}

// The second way: the file is made by name, then held. Another run looking for leftovers may
// take it in between and remove it; then the name counts as taken.
int CreateHeldByName(const char* path, int& hold, int& error) {
    // O_EXCL refuses any existing name, a dangling link included; the mode is the usual one for
    // a new file, narrowed by the user's umask.
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    if (!TakeHold(descriptor, path, hold, error)) {
        return -1;
    }
    // Where the file system has no such locks the file is written unheld, and no run takes it
    // for a leftover.
    while (flock(hold, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!StillNamedBy(hold, path)) {
        close(hold);
        close(descriptor);
        error = EEXIST;
        return -1;
    }
    return descriptor;
}

} // namespace

void RemoveTemporaryFileOnStopSignals() {
    for (int signal : kStopSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0) {
            continue;
        }
        // A handler someone installed (or ours, from an earlier call) stays, and so does SIGHUP
        // ignored by nohup. SIGINT ignored because a script started the program in the background
        // (and SIGTERM ignored) are handled all the same: whoever sends them means it to stop.
        const bool install =
            (current.sa_flags & SA_SIGINFO) == 0 &&
            (current.sa_handler == SIG_DFL || (current.sa_handler == SIG_IGN && signal != SIGHUP));
        if (!install) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveArmedFileAndStop;
        sigemptyset(&action.sa_mask);
        for (int other : kStopSignals) {
            sigaddset(&action.sa_mask, other);
        }
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

TemporaryFileGuard::~TemporaryFileGuard() {
    Remove();
}

int TemporaryFileGuard::Create(const wxString& path, int& error) {
    const wxCharBuffer name = path.fn_str();
    if (!name.data()) {
        error = EILSEQ;
        return -1;
    }
    const StopSignalsWaiting waiting;
    int hold = -1;
    int descriptor = CreateHeldUnnamed(name.data(), hold, error);
    if (descriptor < 0 && error == 0) {
        descriptor = CreateHeldByName(name.data(), hold, error);
    }
    if (descriptor < 0) {
        return -1;
    }
    m_path = path;
    m_hold = hold;
    m_removeOnStop = Arm(name.data());
    return descriptor;
}

int TemporaryFileGuard::FlushAndClose(int descriptor) {
    int error = fsync(descriptor) == 0 ? 0 : errno;
    if (close(descriptor) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

int TemporaryFileGuard::MoveTo(const wxString& finalPath) {
    if (std::rename(m_path.fn_str(), finalPath.fn_str()) != 0) {
        return errno;
    }
    // Held until the rename is done, so that no other run takes the finished file for a leftover.
    m_path.clear();
    Release();
    return 0;
}

void TemporaryFileGuard::Remove() {
    if (m_path.empty()) {
        return;
    }
    // Removed before the stop signals forget it, so that a signal in between finds nothing left.
    unlink(m_path.fn_str());
    m_path.clear();
    Release();
}

void TemporaryFileGuard::Release() {
    if (m_removeOnStop) {
        Disarm();
        m_removeOnStop = false;
    }
    if (m_hold >= 0) {
        close(m_hold);
        m_hold = -1;
    }
}

bool RemoveIfAbandoned(const wxString& path) {
    const wxCharBuffer name = path.fn_str();
    if (!name.data()) {
        return false;
    }
    // Over NFS an exclusive lock needs a file open for writing; nothing is written to it.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int descriptor = open(name.data(), O_RDWR | kFlags);
    if (descriptor < 0 && errno == EACCES) {
        descriptor = open(name.data(), O_RDONLY | kFlags);
    }
    if (descriptor < 0) {
        return false;
    }
    struct stat info {};
    const bool abandoned = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                           flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                           StillNamedBy(descriptor, name.data());
    const bool removed = abandoned && unlink(name.data()) == 0;
    close(descriptor);
    return removed;
}
