#pragma once
// Pins the process's local time zone for the life of the object, so tests
// of local-time conversions give the same result on every machine.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~PinnedTimeZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};
