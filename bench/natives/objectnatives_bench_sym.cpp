// The symbol-table side of the member native benchmark, apart from the script thread's headers
// (their signature record shares a name with the table's).

#include "ne/core/hashname.h"
#include "ne/core/heap.h"
#include "ne/file/packlinknative.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicecallsite.h"
#include "ne/symbols/builtinsymbol.h"

namespace objectnativesbench {

const SBuiltinSymbol *PSym()
{
    return PBuiltinSymbolFind(kcidBasic, uint64_t(HashName("IS_DERIVED_FROM")), kgrfScopeLink);
}

void (*PfnIsDerivedFrom())(CBasic *, void *, uint32_t)
{
    const SBuiltinSymbol *psym = PSym();
    return psym ? psym->m_pfnNative : nullptr;
}

// A record for a compiled call (extra: int, foo: CID) -> bool, both supplied; null when the method
// is not bound.
SCallSite *PSiteIsDerivedFrom()
{
    const SBuiltinSymbol *psym = PSym();
    if (!psym || !psym->m_pfnNative)
        return nullptr;
    SCallSiteEntry aentry[2] = {{uint64_t(HashName("extra")), kSpliceTypeInt, 0, 0},
                                {uint64_t(HashName("foo")), kSpliceTypeCid, 0, 0}};
    SCallSite *psite = BuildCallSite(psym->m_hash, true, kSpliceTypeBool, aentry, 2, kSpliceTypeBool,
                                     psym->m_pSignature, PAllocatorCrt());
    if (psite)
        psite->m_grfSupplied = 3;
    return psite;
}

} // namespace objectnativesbench
