#pragma once

#include <cstddef>

struct SPlatformId;

// The identity as text by its kind: "tb4:0x%llx", "tb5:0x%llx", "steam:%llu", "epic:" and its 32
// characters, else "%d:unknown". Truncated to cchOut - 1 characters.
void FormatPlatformIdentity(const SPlatformId &id, char *pchOut, size_t cchOut);
