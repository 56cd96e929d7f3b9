#pragma once

// Names the calling thread for debuggers and crash reports (at most 15 characters are kept).
namespace qv {

void SetThreadNameLegacy(const char *pszName);

} // namespace qv
