#include "TimeZoneTesting.h"

#include <cstdlib>
#include <ctime>

namespace testkit {

const char* const kFarFromUtc = "CHA-12:45";

LocalTimeZone::LocalTimeZone(const char* zone) {
    const char* previous = std::getenv("TZ");
    m_wasSet = previous != nullptr;
    m_previous = previous ? previous : "";
    _putenv_s("TZ", zone);
    _tzset();
}

LocalTimeZone::~LocalTimeZone() {
    _putenv_s("TZ", m_wasSet ? m_previous.c_str() : ""); // an empty value removes it
    _tzset();
}

} // namespace testkit
