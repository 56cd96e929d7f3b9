#include "ne/core/datetime.h"

#include "ne/core/allocstack.h"
#include "ne/core/platform_time.h"
#include "ne/core/str.h"

#include <ctime>

namespace {

constexpr int64_t s_nsPerSecond = 1'000'000'000;
constexpr int64_t s_secPerDay = 86'400;
constexpr int64_t s_fileTimePerSecond = 10'000'000;
constexpr uint64_t s_cbFormatBuffer = 128;

// Days from 0000-03-01 in the proleptic Gregorian calendar, for date differences.
constexpr int64_t DayNumber(int64_t year, int64_t month, int64_t day)
{
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    return 365 * year + year / 4 - year / 100 + year / 400 + (153 * (month - 3) + 2) / 5 + day - 1;
}

constexpr int64_t s_fileTimeEpoch1970 =
    (DayNumber(1970, 1, 1) - DayNumber(1601, 1, 1)) * s_secPerDay * s_fileTimePerSecond;
static_assert(s_fileTimeEpoch1970 == 116'444'736'000'000'000);

} // namespace

int64_t UnixEpochFileTime()
{
    return s_fileTimeEpoch1970;
}

uint64_t LocalFromUtcNs(uint64_t ns, int mode)
{
    if (mode != 1)
        return ns;
    const time_t sec = time_t(ns / uint64_t(s_nsPerSecond));
    struct tm tmLocal;
    if (!localtime_r(&sec, &tmLocal))
        return ns;
    // The whole offset moves the stamp, so sub-second digits and whole-minute zone
    // offsets survive exactly.
    const int64_t nsOffset = int64_t(tmLocal.tm_gmtoff) * s_nsPerSecond;
    if (nsOffset < 0 && ns < uint64_t(-nsOffset))
        return 0;
    return ns + uint64_t(nsOffset);
}

CStr *FormatTimeNs(const uint64_t *pns, CStr *pstrOut, const char *pszFormat, int mode)
{
    *pstrOut = CStr();
    if (!pns || !pszFormat)
        return pstrOut;
    const uint64_t ns = (mode == 1) ? LocalFromUtcNs(*pns, 1) : *pns;
    // The fields are read as UTC, so a local shift made above shows in them.
    struct tm tmFields;
    ksd::Platform::UtcTimeFromNs(ns, &tmFields);

    CAllocStackFrame frame;
    CAllocStack *pstack = frame.PStack();
    char *pchBuf = static_cast<char *>(PvAllocFrom(s_cbFormatBuffer, pstack));
    // 0 means empty or too long for the buffer; both give the empty string.
    const size_t cch = pchBuf ? strftime(pchBuf, s_cbFormatBuffer, pszFormat, &tmFields) : 0;
    if (cch != 0)
        *pstrOut = CStr(pchBuf, cch);
    return pstrOut;
}
