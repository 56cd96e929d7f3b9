#pragma once

class CBasic;
class CVariant;
struct SBuiltinSymbol;

// Reads property psym of pbasic into *pvar as a value of the record's type,
// with a reference taken on a counted payload. A record that is not readable
// now (no read form, or never bound), a null object or a resolver that finds
// no sub-object give the zero value of the record's type.
void GetSymbolValue(CBasic *pbasic, const SBuiltinSymbol *psym, CVariant *pvar);
