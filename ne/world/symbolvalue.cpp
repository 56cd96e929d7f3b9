#include "ne/world/symbolvalue.h"

#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"

#include <cstdint>

bool SetSymbolValue(CBasic *pbasic, const SBuiltinSymbol *psym, const CVariant &var)
{
    if (!var.FConvertibleTo(psym->m_splicetype))
        return false;
    SSymbolBinding bind = BindSymbolAccess(psym, symacckSet, psym->m_splicetype);
    if (bind.m_symbindk == symbindkUnresolved)
        return false;
    alignas(16) uint8_t abValue[64] = {};
    var.StoreAs(abValue, psym->m_splicetype);
    return FRunSymbolWrite(bind, pbasic, abValue);
}
