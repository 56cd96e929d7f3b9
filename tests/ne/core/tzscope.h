#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Puts the process in a fixed time zone (a POSIX TZ rule, so no zone files are needed)
// for the life of the object, then restores the previous setting.
class CTzScope
{
public:
    explicit CTzScope(const char *pszTz)
    {
        if (const char *psz = std::getenv("TZ"))
            m_tzOld = psz;
        setenv("TZ", pszTz, 1);
        tzset();
    }
    ~CTzScope()
    {
        if (m_tzOld)
            setenv("TZ", m_tzOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    CTzScope(const CTzScope &) = delete;
    CTzScope &operator=(const CTzScope &) = delete;

private:
    std::optional<std::string> m_tzOld;
};
