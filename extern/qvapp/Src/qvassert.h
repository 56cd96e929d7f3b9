#pragma once

#include <cstdint>

// The assert service (service slot 2, no accessor): counts hits per assertion site, asks an
// installed handler or the user (the assert dialog) what to do, remembers per site that the user
// chose to ignore it always, and logs every report. One caller at a time.
namespace qv {

class IQvLog;
class IQvFailDialog;

// One per assertion site; the caller keeps a pointer slot per site, null until the first report.
// The service never frees these.
struct SQvAssertSite
{
    bool ignoreAll;
    int64_t ignoreCount;
    int64_t hitCount;
};

// Answers of Report and of a handler.
constexpr int32_t kAssertBreak = 0;
constexpr int32_t kAssertIgnoreOnce = 1;
constexpr int32_t kAssertIgnoreAlways = 2;
// The process ends with this code when the user chooses Exit.
constexpr int kExitCodeAssertExit = -1;

class IQvAssertHandler
{
public:
    virtual ~IQvAssertHandler() = default;
    virtual int32_t OnAssert(const char *pszText) = 0;
};

class IQvAssert
{
public:
    virtual ~IQvAssert() = default;
    // Null removes the handler.
    virtual void SetHandler(IQvAssertHandler *phandler) = 0;
    virtual int32_t Report(const char *pszPath, int32_t line, const char *pszExpression,
                           SQvAssertSite **ppsite) = 0;
};

IQvAssert *NewAssert(IQvLog *plog, IQvFailDialog *pfailDialog);

} // namespace qv
