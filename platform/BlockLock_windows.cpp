#include "platform/BlockLock.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <windows.h>

#include "platform/WindowsPath.h"

// Windows locks byte ranges of files only, and a folder is none: the lock is a named mutex of
// the folder's identity (its volume and file number, the same whatever path, drive letter or
// link names it), held by this process. The system hands a mutex whose holder ended on to the
// next run, so a killed run leaves no lock behind. It is seen by every program of this machine,
// not by other machines that reach the folder over a network share.

namespace {
// A mutex lets the thread that holds it take it again; the folders this process holds are kept
// here, so that a second lock of one of them is refused as another process's would be.
std::mutex g_heldGuard;
std::set<std::wstring> g_held;
std::map<int, std::wstring> g_heldBy; // the mutex handle of each

void Forget(const std::wstring& name) {
    const std::lock_guard<std::mutex> guard(g_heldGuard);
    g_held.erase(name);
}

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    default:
        return EIO;
    }
}
} // namespace

BlockLock::BlockLock(const wxString& folder) {
    const HANDLE opened =
        ::CreateFileW(WindowsPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        m_error = ErrnoOf(::GetLastError());
        m_state = State::Failed;
        return;
    }
    BY_HANDLE_FILE_INFORMATION identity{};
    const bool known = ::GetFileInformationByHandle(opened, &identity) != 0;
    ::CloseHandle(opened);
    if (!known) {
        m_state = State::Unsupported;
        return;
    }
    wchar_t name[96];
    ::swprintf(name, sizeof name / sizeof name[0], L"Global\\Vorlend-block-%08lx-%08lx%08lx",
               identity.dwVolumeSerialNumber, identity.nFileIndexHigh, identity.nFileIndexLow);
    {
        const std::lock_guard<std::mutex> guard(g_heldGuard);
        if (!g_held.insert(name).second) {
            m_error = EWOULDBLOCK;
            m_state = State::Busy;
            return;
        }
    }
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    if (!mutex) {
        m_error = ErrnoOf(::GetLastError());
        m_state = State::Failed;
        Forget(name);
        return;
    }
    const DWORD waited = ::WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        // Kernel handles carry their value in the low 32 bits, so they fit the descriptor slot.
        m_fd = static_cast<int>(reinterpret_cast<intptr_t>(mutex));
        m_state = State::Held;
        const std::lock_guard<std::mutex> guard(g_heldGuard);
        g_heldBy[m_fd] = name;
        return;
    }
    ::CloseHandle(mutex);
    Forget(name);
    m_error = EWOULDBLOCK;
    m_state = State::Busy;
}

BlockLock::~BlockLock() {
    if (m_fd >= 0) {
        const HANDLE mutex = reinterpret_cast<HANDLE>(static_cast<intptr_t>(m_fd));
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
        const std::lock_guard<std::mutex> guard(g_heldGuard);
        g_held.erase(g_heldBy[m_fd]);
        g_heldBy.erase(m_fd);
    }
}
