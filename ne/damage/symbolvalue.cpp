#include "ne/damage/symbolvalue.h"

#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"

#include <cstdint>

void GetSymbolValue(CBasic *pbasic, const SBuiltinSymbol *psym, CVariant *pvar)
{
    alignas(16) uint8_t abValue[64] = {};
    // A plain read takes the direct member first, as a getter-compiled read does.
    SSymbolBinding bind = BindSymbolAccess(psym, symacckGet, psym->m_splicetype);
    FRunSymbolRead(bind, pbasic, abValue, psym->m_splicetype);
    pvar->AssignFromRaw(abValue, psym->m_splicetype);
}
