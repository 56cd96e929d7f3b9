#pragma once

#include "extern/qvapp/Src/qvlog.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace qmtest {

// A log that keeps each line as "channel|message".
class CaptureLog final : public qv::IQvLog
{
public:
    bool Start() override { return true; }
    bool Open() override { return true; }
    void Close() override {}
    const char *ReadTail() override { return ""; }
    const char16_t *GetLogPath() override { return u""; }
    void WriteRaw(const char *) override {}
    void WriteLine(const char *) override {}
    void Log(const char *pszChannel, const char *pszFormat, ...) override
        __attribute__((format(printf, 3, 4)))
    {
        char sz[qv::kcbLogLine];
        va_list args;
        va_start(args, pszFormat);
        std::vsnprintf(sz, sizeof(sz), pszFormat, args);
        va_end(args);
        lines.push_back(std::string(pszChannel) + "|" + sz);
    }
    void LogMemoryStatistics(const char *) override {}
    void LogOsDescription(const char *) override {}

    std::vector<std::string> lines;
};

} // namespace qmtest
