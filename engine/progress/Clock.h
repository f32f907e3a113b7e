#pragma once

#include <chrono>

// Where the time of a progress estimate comes from: the system's steady clock in the programs,
// a clock the test moves by hand in the tests, so that no test has to wait for time to pass.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

// The system's steady clock: never set back, so an estimate never sees time run backwards.
const Clock& SystemClock();
