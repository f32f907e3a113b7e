/*
 * Passes failed checks to the toolkit's assertion handler, unless a tally has already seen the
 * same function and condition. Tallies form a stack through a global pointer: each new one becomes
 * current and hands back to the one before when it ends. They must therefore end in reverse order
 * of their making.
 */
#include "FailedCheck.h"

#include <wx/debug.h>

namespace {
// The innermost live tally, or null when none is live.
FailedCheckTally* g_currentTally = nullptr;
} // namespace

void ReportFailedCheck(const char* file, int line, const char* function, const char* condition) {
    FailedCheckTally* tally = FailedCheckTally::Current();
    // A repeat inside a tally is only counted, never shown again.
    if (tally && !tally->Count(function, condition)) {
        return;
    }
    wxOnAssert(file, line, function, condition);
}

FailedCheckTally::FailedCheckTally() : m_previous(g_currentTally) {
    g_currentTally = this;
}

FailedCheckTally::~FailedCheckTally() {
    g_currentTally = m_previous;
}

FailedCheckTally* FailedCheckTally::Current() {
    return g_currentTally;
}

bool FailedCheckTally::Count(const char* function, const char* condition) {
    // A block fails few distinct checks, so a walk through them is the quickest look-up.
    for (Check& check : m_checks) {
        if (check.Condition == condition && check.Function == function) {
            ++check.Count;
            return false;
        }
    }
    // The first failure of this pair in this tally, with a count of one.
    m_checks.push_back({function, condition, 1});
    return true;
}
