#pragma once

// Holds off the signals that ask a program to end (interrupt, terminate, hang-up) while it
// changes a block's files, so that a new index is never left half made beside the index: the
// program ends once the change is done or undone.
class DeferredSignals {
public:
    DeferredSignals();  // from here on those signals wait
    ~DeferredSignals(); // lets them through again (one that waited ends the program then)
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

    // A signal that arrived meanwhile and still waits; 0 when none did.
    int Waiting() const;
};

// Ends the program by the signal, as the signal itself would have.
[[noreturn]] void EndBySignal(int signal);
