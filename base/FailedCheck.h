#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Failed checks are conditions that must hold but are not the user's errors (a record written
// whole, a buffer limit, a supported sample format). They go to the toolkit's assertion handler
// with the condition text and the function they are reported for; with no handler installed
// they cost nothing, and the work goes on as the caller decides.
void ReportFailedCheck(const char* file, int line, const char* function, const char* condition);

// True when the user, shown a failed check of the work at hand, asked to stop it. Checked once
// for each record, so it costs a load and a compare.
bool StopAskedAtFailedCheck();

#define REPORT_FAILED_CHECK(function, condition)                                                   \
    ReportFailedCheck(__FILE__, __LINE__, function, condition)

// Failed checks of one piece of work (a block). While a tally lives, each distinct check (its
// condition in its function) reaches the assertion handler the first time it fails only; its
// repeats are counted. A check that fails for every record of a large block is so reported once
// instead of once per record. A tally made while another lives takes over until it ends.
class FailedCheckTally {
public:
    struct Check {
        std::string Function;
        std::string Condition;
        uint64_t Count = 0; // times it failed, the first one included
    };

    FailedCheckTally();
    ~FailedCheckTally();
    FailedCheckTally(const FailedCheckTally&) = delete;
    FailedCheckTally& operator=(const FailedCheckTally&) = delete;

    // The checks that failed, in the order they first failed.
    const std::vector<Check>& Checks() const { return m_checks; }

    // Counts a failure; true when it is the check's first.
    bool Count(const char* function, const char* condition);

    // The user asked to stop the work when shown one of its failed checks.
    void AskToStop() { m_stopAsked = true; }
    bool StopAsked() const { return m_stopAsked; }

    // The tally that lives now (the latest made), or null.
    static FailedCheckTally* Current();

private:
    FailedCheckTally* m_previous;
    std::vector<Check> m_checks;
    bool m_stopAsked = false;
};
