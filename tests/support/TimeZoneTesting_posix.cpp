#include "TimeZoneTesting.h"

#include <cstdlib>
#include <ctime>

namespace testkit {

const char* const kFarFromUtc = "Pacific/Chatham";

LocalTimeZone::LocalTimeZone(const char* zone) {
    const char* previous = std::getenv("TZ");
    m_wasSet = previous != nullptr;
    m_previous = previous ? previous : "";
    setenv("TZ", zone, 1);
    tzset(); // localtime_r need not read TZ again by itself
}

LocalTimeZone::~LocalTimeZone() {
    if (m_wasSet) {
        setenv("TZ", m_previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace testkit
