#pragma once

#include <string>

namespace testkit {

// Makes a time zone the process's local one (the TZ variable, as the C library reads it) while
// the object lives, and puts the previous one back. The POSIX form "ABC-hh:mm" (a zone east of
// UTC has a negative offset) is read by the GNU and the Windows C libraries alike; the GNU one
// also takes the names of its zone database, such as "Pacific/Chatham".
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone);
    ~LocalTimeZone();
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    bool m_wasSet;
    std::string m_previous;
};

// A zone far from UTC, so that a local date cannot pass for a UTC one: the Chatham Islands,
// UTC+12:45 and +13:45 in the southern summer; on Windows, whose C library knows no zone names,
// UTC+12:45 all year.
extern const char* const kFarFromUtc;

} // namespace testkit
