#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

class CJsonValue;
class CStr;
struct CWqwebRequest;

// A web API answer not in the form its reader expects.
constexpr int32_t kerrWqwebBadAnswer = int32_t(0x8C000003);

// Member by member; a step that meets an array of exactly one element goes into it first. A
// missing member leads to the empty value.
const CJsonValue *PJsonPath(const CJsonValue *pjson, std::initializer_list<const char *> lpszPath);
// Decimal digits only, read as unsigned 64 bits; 0 (invalid) for an empty text, any other
// character, or a value past the 64-bit range.
uint64_t ParseDecimalId(const CStr &str);
// A web API request's response read from its pages as JSON; null when it is none. The caller
// releases it.
CJsonValue *PWqwebResponseJson(CWqwebRequest *preq);
// One user's account id and online id: a non-zero decimal "accountId" and an "onlineId" shorter
// than cchOnlineId, copied with its terminator. *pcode is 0, or kerrWqwebBadAnswer when the
// answer is not in that form (what was read before the fault stays written).
void ReadOnlineId(CWqwebRequest *preq, int32_t *pcode, uint64_t *paccountId, int32_t cchOnlineId,
                  char *pszOnlineId);

// The most online ids a profiles answer is read for.
constexpr int kcOnlineIdListMax = 2000;
// The "onlineId" of every element of a profiles answer's "profiles" array, appended to *pvstr in
// order (at most kcOnlineIdListMax). An element without a string "onlineId" gives an empty text
// when fAllowMissing is set and is malformed otherwise. False with *pcode 0x8C000003 when the
// answer is not in that form (what was read before the fault stays appended).
bool FReadOnlineIds(CWqwebRequest *preq, int32_t *pcode, std::vector<CStr> *pvstr, bool fAllowMissing);
