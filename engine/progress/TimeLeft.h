#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <wx/string.h>

#include "engine/progress/Clock.h"

// How long the rest of a batch will take, from the bytes done so far and the time they took.
// Time spent waiting for the user (a question on screen) is not work and is left out. Nothing is
// estimated until a few seconds of work or a few per cent of the bytes are done, and the figure
// then counts down with the clock, drawn gently towards each new measurement, so the words
// shown do not jump about.
class TimeLeft {
public:
    explicit TimeLeft(const Clock& clock = SystemClock());

    // The work starts now.
    void Start();
    // The user is being asked something; the clock of the work stops until Resume.
    void Pause();
    void Resume();

    // bytesDone of bytesTotal are done: the estimate, or nothing while it cannot be made.
    std::optional<std::chrono::seconds> Update(uint64_t bytesDone, uint64_t bytesTotal);

    // Before anything is estimated: at least this much work, or this share of the bytes.
    static constexpr std::chrono::seconds kSettlingTime{3};
    static constexpr double kSettlingShare = 0.03;

private:
    std::chrono::steady_clock::duration Worked() const;

    const Clock& m_clock;
    Clock::TimePoint m_started{};
    std::chrono::steady_clock::duration m_paused{};
    std::optional<Clock::TimePoint> m_pausedAt;
    // The figure shown and when: it counts down from there.
    std::optional<std::chrono::duration<double>> m_shown;
    Clock::TimePoint m_shownAt{};
};

// The time left as a person would say it, rounded to what matters at that length: "a few
// seconds left", "about 40 seconds left", "about 1 minute left", "about 25 minutes left",
// "about 1 hour 20 minutes left", "about 14 hours left".
wxString TimeLeftInWords(std::chrono::seconds left);
