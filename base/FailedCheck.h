#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// Failed checks are conditions that must hold but are not the user's errors (a record written
// whole, a buffer limit, a supported sample format). They go to the toolkit's assertion handler
// with the condition text, the function they are reported for and, as the handler's message,
// the check's key (CheckKey), by which the handler finds the check's words for the user. With
// no handler installed they cost nothing, and the work goes on as the caller decides.

// Every check the engines can fail. Some share a condition text, but not a situation: a short
// read of a spike's waveform and a short write of samples both fail "nBytesInWaveform==cnt".
enum class FailedCheckId : uint8_t {
    FileHeaderWritten,
    ChannelHeaderWritten,
    EventHeaderWritten,
    SlowChannelHeaderWritten,
    DataBlockHeaderWritten,
    SamplesWritten,
    SpikeWaveformFound,
    SpikeWaveformRead,
    ContinuousSamplesFound,
    ContinuousSamplesRead,
    SpikeWaveformFitsBuffer,
    SpikeWaveformIsFloat,
    SampleFormatKnown,
};
constexpr int kFailedCheckIdCount = static_cast<int>(FailedCheckId::SampleFormatKnown) + 1;

// The condition as the check states it ("nBytesInWaveform==cnt").
const char* ConditionOf(FailedCheckId id);
// A name for the check that no other check has ("spike-waveform-read"): the message the
// assertion handler is given.
const char* CheckKey(FailedCheckId id);
// The check of that key; false when no check has it (a check of the toolkit itself).
bool FailedCheckOfKey(const wxString& key, FailedCheckId& id);

void ReportFailedCheck(const char* file, int line, const char* function, FailedCheckId id);

// True when the user, shown a failed check of the work at hand, asked to stop it. Checked once
// for each record, so it costs a load and a compare.
bool StopAskedAtFailedCheck();

// The user, shown a failed check, asked to stop the work at hand (when there is a tally).
void AskToStopAtFailedCheck();

#define REPORT_FAILED_CHECK(function, id) ReportFailedCheck(__FILE__, __LINE__, function, id)

// The block a piece of work is about and its files, as the user knows them: what a failed check
// is told with. Empty where the work is about no block.
struct FailedCheckSubject {
    wxString Block; // its name, as shown
    wxString IndexFile;
    wxString DataFile;
    wxString PlxFile;
};

// Failed checks of one piece of work (a block). While a tally lives, each distinct check (its
// condition in its function) reaches the assertion handler the first time it fails only; its
// repeats are counted. A check that fails for every record of a large block is so reported once
// instead of once per record. A tally made while another lives takes over until it ends.
class FailedCheckTally {
public:
    struct Check {
        FailedCheckId Id = FailedCheckId::FileHeaderWritten;
        std::string Function;
        std::string Condition;
        uint64_t Count = 0; // times it failed, the first one included
    };

    explicit FailedCheckTally(FailedCheckSubject subject = {});
    ~FailedCheckTally();
    FailedCheckTally(const FailedCheckTally&) = delete;
    FailedCheckTally& operator=(const FailedCheckTally&) = delete;

    // The checks that failed, in the order they first failed.
    const std::vector<Check>& Checks() const { return m_checks; }

    // What the work is about.
    const FailedCheckSubject& Subject() const { return m_subject; }

    // Counts a failure; true when it is the check's first.
    bool Count(FailedCheckId id, const char* function);

    // The user asked to stop the work when shown one of its failed checks.
    void AskToStop() { m_stopAsked = true; }
    bool StopAsked() const { return m_stopAsked; }

    // The tally that lives now (the latest made), or null.
    static FailedCheckTally* Current();

private:
    FailedCheckTally* m_previous;
    FailedCheckSubject m_subject;
    std::vector<Check> m_checks;
    bool m_stopAsked = false;
};
