#pragma once

#include "ne/symbols/symbolaccess.h"

#include <cstdint>

// Binds one compiled member access of a pack being linked: the record of the
// name visible in class cid (scope mask of the link) and the form it allows
// now. Class ids outside the table bind nothing.
SSymbolBinding PackLinkBindMember(int32_t cid, uint64_t hash, symacck acck, int32_t typeExpected);
