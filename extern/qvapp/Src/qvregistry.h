#pragma once

#include "extern/standin/registry/registry.h"

#include <cstdint>
#include <string>

// Typed reads of registry values on an open key. Any thread.
namespace qv {

// A 32-bit value; false when it is missing or of another size.
bool FQueryRegistryDword(reg::HKey hk, const char *pszName, uint32_t *pdw);
// A text value (size first, then the text up to its terminating zero); false when it is missing
// or no text.
bool FQueryRegistryText(reg::HKey hk, const char *pszName, std::string *pText);

} // namespace qv
