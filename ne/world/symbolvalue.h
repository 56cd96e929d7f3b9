#pragma once

class CBasic;
class CVariant;
struct SBuiltinSymbol;

// Writes var into property psym of pbasic: converted to the record's type
// (nothing is written when it cannot convert), stored directly (a counted
// store retains the new value and releases the old) or through the setter.
// Records that are never bound, have no write form, a null object or a
// resolver without a sub-object write nothing. True when written.
bool SetSymbolValue(CBasic *pbasic, const SBuiltinSymbol *psym, const CVariant &var);
