#pragma once

#include <cstdint>

// Class names and tags by id, and the class id of a name or tag. Constant
// tables; any thread.

// "Nil" for -1 and for any id outside the table.
const char *PszClassNameFromClassId(int32_t cid);
const char *PszTagFromClassId(int32_t cid);

// The first id whose tag, then whose name, equals the text ignoring the case
// of A to Z; -1 when none does, and for a null text.
int32_t ClassIdFromName(const char *pszName);
