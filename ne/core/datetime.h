#pragma once

#include <cstdint>

class CStr;

// Wall-clock stamps as local time and text. Stamps are nanoseconds since
// 1970-01-01 00:00 UTC. Safe from any thread.

// The file time (100 ns units since 1601-01-01) of 1970-01-01 00:00.
int64_t UnixEpochFileTime();

// Mode 1: the stamp shifted into the system's current time zone (with the daylight
// saving in force at that moment); any other mode returns it unchanged. A local time
// before 1970 cannot be held and reads as 0.
uint64_t LocalFromUtcNs(uint64_t ns, int mode);

// Formats *pns with strftime: mode 1 as local time, any other mode as UTC. A result
// longer than 127 characters, an empty result or a null stamp or format gives the
// empty string. Returns pstrOut.
CStr *FormatTimeNs(const uint64_t *pns, CStr *pstrOut, const char *pszFormat, int mode);
