#include "ne/reflect/classref.h"

#include "ne/object/spawncontext.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/script/basic.h"

namespace {

PfnClassCreate PfnCreateLinked(const SLoadable *pdef)
{
    // Only a definition (a class of the SSpawnableData tree) names an object.
    if (!pdef || pdef->m_cid < kcidSpawnableData || pdef->m_cid > kcidLoadableLast)
        return nullptr;
    const SClassRecord *pclassrecLinked = g_aclassrec[pdef->m_cid].m_pclassrecLinked;
    return pclassrecLinked ? pclassrecLinked->m_pfnCreate : nullptr;
}

} // namespace

void *SClassRef::PCreate(const SLoadable *pdef, const SSpawnContext *pctx)
{
    return SClassRef::PvAllocLinked(pdef, pctx ? pctx->m_parena : nullptr);
}

void *SClassRef::PvAllocLinked(const SLoadable *pdef, CArena *parena)
{
    PfnClassCreate pfnCreate = PfnCreateLinked(pdef);
    return pfnCreate ? pfnCreate(parena) : nullptr;
}

CBasic *SClassRef::PCreateAndInit(const SLoadable *pdef, void *pvOwner, CArena *parena)
{
    CBasic *pobj = static_cast<CBasic *>(SClassRef::PvAllocLinked(pdef, parena));
    if (IClassRefInit *pinit = dynamic_cast<IClassRefInit *>(pobj))
        pinit->InitFromClassRef(pdef, pvOwner, parena);
    return pobj;
}
