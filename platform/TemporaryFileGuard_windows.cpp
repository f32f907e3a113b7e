#include "platform/TemporaryFileGuard.h"

#include <atomic>
#include <cerrno>
#include <cwchar>
#include <string>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/HeldFile.h"
#include "platform/WindowsPath.h"

// On Windows a file is held while any handle with read or write access is open on it: an open
// that asks to share nothing fails on it, and the system closes a killed writer's handles. So the
// writer's own handle holds the file from the moment it is made, a duplicate of it holds it
// until it has its final name, and a leftover is one that opens with nothing shared. Errors are
// Windows error codes, as the toolkit's wxSysErrorMsgStr reads them here, except EEXIST for a
// name that is taken and kFileHeld for a final name that another program holds or that is
// read-only, which PlxOutputFile asks about.

namespace {

// The one file the console's stop events remove. The handler runs on a thread of its own, so
// the name waits in a buffer filled in advance, and the state tells the handler whether the
// buffer is whole.
enum SlotState : int { kEmpty, kFilling, kArmed, kRemoving };
std::atomic<int> g_slotState{kEmpty};
wchar_t g_slotPath[32768];
static_assert(std::atomic<int>::is_always_lock_free);

// The handler on the other thread is removing the file, and the program ends with it.
[[noreturn]] void WaitForTheEnd() {
    for (;;) {
        ::Sleep(INFINITE);
    }
}

bool Arm(const std::wstring& path) {
    if (path.size() >= sizeof g_slotPath / sizeof g_slotPath[0]) {
        return false;
    }
    int expected = kEmpty;
    if (!g_slotState.compare_exchange_strong(expected, kFilling)) {
        if (expected == kRemoving) {
            WaitForTheEnd();
        }
        return false; // another file of this process has the slot; a later run removes this one
    }
    std::wmemcpy(g_slotPath, path.c_str(), path.size() + 1);
    g_slotState.store(kArmed);
    return true;
}

void Disarm() {
    int expected = kArmed;
    if (!g_slotState.compare_exchange_strong(expected, kEmpty) && expected == kRemoving) {
        WaitForTheEnd();
    }
}

// Ctrl+C, Ctrl+Break, the console window closed, the user logging off or the machine shutting
// down: the file goes, then the next handler (the system's own) ends the program as it would
// have.
BOOL WINAPI RemoveArmedFileAndStop(DWORD) {
    int expected = kArmed;
    if (g_slotState.compare_exchange_strong(expected, kRemoving)) {
        ::DeleteFileW(g_slotPath); // the writer's handles share deletion: the name goes now
    }
    return FALSE;
}

int DescriptorOf(HANDLE handle) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
    }
    return descriptor;
}

HANDLE HandleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

} // namespace

void RemoveTemporaryFileOnStopSignals() {
    static const bool installed = ::SetConsoleCtrlHandler(RemoveArmedFileAndStop, TRUE) != 0;
    (void)installed;
}

TemporaryFileGuard::~TemporaryFileGuard() {
    Remove();
}

int TemporaryFileGuard::Create(const wxString& path, int& error) {
    const std::wstring name = WindowsPath(path);
    // CREATE_NEW refuses any existing name, and a link of that name is never followed. Others
    // may read it, and the stop handler and the rename may remove or rename it while it is open.
    const HANDLE writer = ::CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (writer == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST
                                                                          : static_cast<int>(code);
        return -1;
    }
    HANDLE hold = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), writer, ::GetCurrentProcess(), &hold, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        error = static_cast<int>(::GetLastError());
        ::CloseHandle(writer);
        ::DeleteFileW(name.c_str());
        return -1;
    }
    const int descriptor = DescriptorOf(writer);
    const int holdDescriptor = DescriptorOf(hold);
    if (descriptor < 0 || holdDescriptor < 0) {
        error = ERROR_TOO_MANY_OPEN_FILES;
        if (descriptor >= 0) {
            ::_close(descriptor);
        }
        if (holdDescriptor >= 0) {
            ::_close(holdDescriptor);
        }
        ::DeleteFileW(name.c_str());
        return -1;
    }
    m_path = path;
    m_hold = holdDescriptor;
    m_removeOnStop = Arm(name);
    return descriptor;
}

int TemporaryFileGuard::FlushAndClose(int descriptor) {
    int error = ::FlushFileBuffers(HandleOf(descriptor)) ? 0 : static_cast<int>(::GetLastError());
    if (::_close(descriptor) != 0 && error == 0) {
        error = ERROR_WRITE_FAULT;
    }
    return error;
}

int TemporaryFileGuard::MoveTo(const wxString& finalPath) {
    // Held until the rename is done, so that no other run takes the finished file for a leftover.
    if (!::MoveFileExW(WindowsPath(m_path).c_str(), WindowsPath(finalPath).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        return IsHeldFileCode(code, finalPath) ? kFileHeld : static_cast<int>(code);
    }
    m_path.clear();
    Release();
    return 0;
}

void TemporaryFileGuard::Remove() {
    if (m_path.empty()) {
        return;
    }
    // Removed before the stop handler forgets it, so that an event in between finds nothing.
    ::DeleteFileW(WindowsPath(m_path).c_str());
    m_path.clear();
    Release();
}

void TemporaryFileGuard::Release() {
    if (m_removeOnStop) {
        Disarm();
        m_removeOnStop = false;
    }
    if (m_hold >= 0) {
        ::_close(m_hold);
        m_hold = -1;
    }
}

bool RemoveIfAbandoned(const wxString& path) {
    // Sharing nothing, the open fails while any writer holds the file. A link opens as itself,
    // and a folder does not open at all.
    const HANDLE file =
        ::CreateFileW(WindowsPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular =
        ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool removed = regular && ::SetFileInformationByHandle(file, FileDispositionInfo,
                                                                 &disposition, sizeof disposition);
    ::CloseHandle(file);
    return removed;
}
