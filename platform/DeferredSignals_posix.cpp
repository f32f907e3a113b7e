/*
 * Defers SIGINT, SIGTERM and SIGHUP by adding them to the process's blocked signal mask; any that
 * arrive stay pending, where Waiting can see them, until the destructor unblocks them and they are
 * delivered.
 */
#include "platform/DeferredSignals.h"

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace {
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) {
        sigaddset(&set, signal);
    }
    return set;
}
} // namespace

DeferredSignals::DeferredSignals() {
    const sigset_t set = EndingSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

DeferredSignals::~DeferredSignals() {
    const sigset_t set = EndingSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int DeferredSignals::Waiting() const {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int signal : kEndingSignals) {
        if (sigismember(&pending, signal)) {
            return signal;
        }
    }
    return 0;
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // A live DeferredSignals may still block this signal, and raise would then only leave it
    // pending, so it is unblocked first.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal); // only if the signal was ignored when the program started
}
