#pragma once

#include <chrono>

#include "engine/progress/Clock.h"

namespace testkit {

// A clock that stands still until the test moves it.
class FakeClock : public Clock {
public:
    TimePoint Now() const override { return m_now; }
    void Advance(std::chrono::steady_clock::duration by) { m_now += by; }

private:
    TimePoint m_now{std::chrono::hours(1)};
};

} // namespace testkit
