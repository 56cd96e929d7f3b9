#pragma once

#include <cstdint>
#include <string>

// Writes the buffer to the named file in one go, replacing it; binary or text mode. True when
// every byte was written.
bool WriteWholeFile(const char *pszPath, const void *pv, uint64_t cb, bool fBinary);
// Reads the named file whole, in binary, into *pbytes. False when it cannot be opened or read.
bool FReadWholeFile(const char *pszPath, std::string *pbytes);
