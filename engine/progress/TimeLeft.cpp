#include "engine/progress/TimeLeft.h"

#include <algorithm>
#include <cmath>

namespace {

class SteadyClock : public Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

// How quickly the figure shown follows a new measurement: its time constant.
constexpr std::chrono::duration<double> kSmoothing{30.0};

wxString Plural(long long count, const char* unit) {
    return wxString::Format("%lld %s%s", count, unit, count == 1 ? "" : "s");
}

long long RoundedTo(double value, long long step) {
    return static_cast<long long>(std::llround(value / static_cast<double>(step))) * step;
}

} // namespace

const Clock& SystemClock() {
    static const SteadyClock clock;
    return clock;
}

TimeLeft::TimeLeft(const Clock& clock) : m_clock(clock), m_started(clock.Now()) {}

void TimeLeft::Start() {
    m_started = m_clock.Now();
    m_paused = {};
    m_pausedAt.reset();
    m_shown.reset();
}

void TimeLeft::Pause() {
    if (!m_pausedAt) {
        m_pausedAt = m_clock.Now();
    }
}

void TimeLeft::Resume() {
    if (m_pausedAt) {
        const auto waited = m_clock.Now() - *m_pausedAt;
        m_paused += waited;
        // The figure shown did not count down while nobody worked.
        m_shownAt += waited;
        m_pausedAt.reset();
    }
}

std::chrono::steady_clock::duration TimeLeft::Worked() const {
    const Clock::TimePoint now = m_pausedAt ? *m_pausedAt : m_clock.Now();
    return now - m_started - m_paused;
}

std::optional<std::chrono::seconds> TimeLeft::Update(uint64_t bytesDone, uint64_t bytesTotal) {
    using Seconds = std::chrono::duration<double>;
    const Seconds worked = Worked();
    if (bytesDone == 0 || bytesTotal == 0 || worked <= Seconds::zero()) {
        return std::nullopt;
    }
    const double share = static_cast<double>(bytesDone) / static_cast<double>(bytesTotal);
    if (worked < kSettlingTime && share < kSettlingShare) {
        return std::nullopt;
    }
    // The average over the whole batch: steadier than the rate of the last moments, which
    // changes with every block's mix of records.
    const Seconds measured =
        worked * (static_cast<double>(bytesTotal - std::min(bytesDone, bytesTotal)) /
                  static_cast<double>(bytesDone));
    const Clock::TimePoint now = m_clock.Now();
    if (m_shown) {
        // The figure shown counts down with the clock and moves towards the measurement by a
        // share that grows with the time since it was last moved: a steady rate keeps it where
        // it is, a lasting change of rate is followed within a minute or so, and the swings of
        // the rate from block to block are smoothed away.
        const Seconds since = now - m_shownAt;
        const Seconds countedDown = std::max(Seconds::zero(), *m_shown - since);
        const double pull = 1.0 - std::exp(-since / kSmoothing);
        m_shown = countedDown + (measured - countedDown) * pull;
    } else {
        m_shown = measured;
    }
    m_shownAt = now;
    return std::chrono::round<std::chrono::seconds>(*m_shown);
}

wxString TimeLeftInWords(std::chrono::seconds left) {
    const double seconds = static_cast<double>(left.count());
    // Each length is rounded first, and the unit chosen after: 58 seconds are "about 1 minute".
    const long long tenSeconds = RoundedTo(seconds, 10);
    if (tenSeconds < 10) {
        return "a few seconds left";
    }
    if (tenSeconds < 60) {
        return "about " + Plural(tenSeconds, "second") + " left";
    }
    const long long minutes = RoundedTo(seconds, 60) / 60;
    if (minutes < 60) {
        return "about " + Plural(minutes, "minute") + " left";
    }
    const long long tenMinutes = RoundedTo(seconds, 600) / 60;
    if (tenMinutes < 10 * 60) {
        const long long hours = tenMinutes / 60;
        const long long rest = tenMinutes % 60;
        return "about " + Plural(hours, "hour") + (rest ? " " + Plural(rest, "minute") : "") +
               " left";
    }
    return "about " + Plural(RoundedTo(seconds, 3600) / 3600, "hour") + " left";
}
