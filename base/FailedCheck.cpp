#include "base/FailedCheck.h"

#include <utility>

#include <wx/debug.h>

namespace {

FailedCheckTally* g_currentTally = nullptr;

struct CheckText {
    const char* Key;
    const char* Condition;
};

// In the order of FailedCheckId.
constexpr CheckText kChecks[kFailedCheckIdCount] = {
    {"file-header-written", "sizeof(PL_FileHeader) == cnt"},
    {"channel-header-written", "sizeof(PL_ChanHeader) == cnt"},
    {"event-header-written", "sizeof(PL_EventHeader) == cnt"},
    {"slow-channel-header-written", "sizeof(PL_SlowChannelHeader) == cnt"},
    {"data-block-header-written", "sizeof(PL_DataBlockHeader)==cnt"},
    {"samples-written", "nBytesInWaveform==cnt"},
    {"spike-waveform-found", "wxInvalidOffset != i"},
    {"spike-waveform-read", "nBytesInWaveform==cnt"},
    {"continuous-samples-found", "wxInvalidOffset != i"},
    {"continuous-samples-read", "nBytesInWaveform==cnt"},
    {"spike-waveform-fits-buffer", "pl.NumberOfWordsInWaveform<=256"},
    {"spike-waveform-is-float", "0==db.format"},
    {"sample-format-known", "Uknown data format"},
};

} // namespace

const char* ConditionOf(FailedCheckId id) {
    return kChecks[static_cast<int>(id)].Condition;
}

const char* CheckKey(FailedCheckId id) {
    return kChecks[static_cast<int>(id)].Key;
}

bool FailedCheckOfKey(const wxString& key, FailedCheckId& id) {
    for (int i = 0; i < kFailedCheckIdCount; ++i) {
        if (key == kChecks[i].Key) {
            id = static_cast<FailedCheckId>(i);
            return true;
        }
    }
    return false;
}

void ReportFailedCheck(const char* file, int line, const char* function, FailedCheckId id) {
    FailedCheckTally* tally = FailedCheckTally::Current();
    if (tally && !tally->Count(id, function)) {
        return;
    }
    wxOnAssert(file, line, function, ConditionOf(id), CheckKey(id));
#if wxDEBUG_LEVEL
    // "Stop" in the toolkit's own report box asks the code whose check failed to break into a
    // debugger, by a flag that the toolkit's own check macros act on. Checks are reported from
    // here instead, so the flag would stay set and break on the next check of the toolkit,
    // debugger or none. The user asked to stop: the work stops, as its code decides.
    if (wxTrapInAssert) {
        wxTrapInAssert = false;
        AskToStopAtFailedCheck();
    }
#endif
}

bool StopAskedAtFailedCheck() {
    const FailedCheckTally* tally = FailedCheckTally::Current();
    return tally && tally->StopAsked();
}

void AskToStopAtFailedCheck() {
    if (FailedCheckTally* tally = FailedCheckTally::Current()) {
        tally->AskToStop();
    }
}

FailedCheckTally::FailedCheckTally(FailedCheckSubject subject)
    : m_previous(g_currentTally), m_subject(std::move(subject)) {
    g_currentTally = this;
}

FailedCheckTally::~FailedCheckTally() {
    g_currentTally = m_previous;
}

FailedCheckTally* FailedCheckTally::Current() {
    return g_currentTally;
}

bool FailedCheckTally::Count(FailedCheckId id, const char* function) {
    // A block fails few distinct checks, so a walk through them is the quickest look-up.
    for (Check& check : m_checks) {
        if (check.Id == id && check.Function == function) {
            ++check.Count;
            return false;
        }
    }
    m_checks.push_back({id, function, ConditionOf(id), 1});
    return true;
}
