#include "platform/DeferredSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include <windows.h>

// Windows has no signals to send a console program: Ctrl+C, Ctrl+Break, closing the console,
// logging off and shutting down reach it as console control events, on a thread of their own.
// While the events wait, the handler notes the first as the signal it stands for and lets the
// program go on; for the events after which the system ends the program anyway (close, log off,
// shut down), it holds the system off until the change at hand is done or undone.

namespace {

std::atomic<bool> g_deferring{false};
std::atomic<int> g_waiting{0};
HANDLE g_released = nullptr; // set while nothing is deferred

int SignalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:
        return SIGTERM; // the console closed, the user logging off, the system shutting down
    }
}

BOOL WINAPI HoldOff(DWORD event) {
    if (!g_deferring.load()) {
        return FALSE; // the system's own handling: the program ends
    }
    int none = 0;
    g_waiting.compare_exchange_strong(none, SignalOf(event));
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        ::WaitForSingleObject(g_released, INFINITE);
    }
    return TRUE;
}

} // namespace

DeferredSignals::DeferredSignals() {
    static const bool installed = [] {
        g_released = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
        return ::SetConsoleCtrlHandler(HoldOff, TRUE) != 0;
    }();
    (void)installed;
    ::ResetEvent(g_released);
    g_deferring.store(true);
}

DeferredSignals::~DeferredSignals() {
    g_deferring.store(false);
    ::SetEvent(g_released);
}

int DeferredSignals::Waiting() const {
    return g_waiting.load();
}

void EndBySignal(int) {
    // As the system ends a console program on Ctrl+C.
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
