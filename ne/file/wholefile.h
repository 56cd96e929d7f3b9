#pragma once

#include <cstdint>

// Writes the buffer to the named file in one go, replacing it; binary or text mode. True when
// every byte was written.
bool WriteWholeFile(const char *pszPath, const void *pv, uint64_t cb, bool fBinary);
