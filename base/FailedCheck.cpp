#include "base/FailedCheck.h"

#include <wx/debug.h>

namespace {
FailedCheckTally* g_currentTally = nullptr;
} // namespace

void ReportFailedCheck(const char* file, int line, const char* function, const char* condition) {
    FailedCheckTally* tally = FailedCheckTally::Current();
    if (tally && !tally->Count(function, condition)) {
        return;
    }
    wxOnAssert(file, line, function, condition);
#if wxDEBUG_LEVEL
    // "Stop" in the toolkit's report box asks the code whose check failed to break into a
    // debugger, by a flag that the toolkit's own check macros act on. Checks are reported from
    // here instead, so the flag would stay set and break on the next check of the toolkit,
    // debugger or none. The user asked to stop: the work stops, as its code decides.
    if (wxTrapInAssert) {
        wxTrapInAssert = false;
        if (tally) {
            tally->AskToStop();
        }
    }
#endif
}

bool StopAskedAtFailedCheck() {
    const FailedCheckTally* tally = FailedCheckTally::Current();
    return tally && tally->StopAsked();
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
    m_checks.push_back({function, condition, 1});
    return true;
}
