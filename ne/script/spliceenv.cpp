#include "ne/script/spliceenv.h"

#include "ne/core/hashname.h"
#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/object/property.h"
#include "ne/script/basic.h"
#include "ne/script/slotheaps.h"

#include <new>

bool SpliceClass::FHasOnlySpawnHandlers() const
{
    static const uint64_t s_akeySpawn[] = {uint64_t(HashName("OnApplyProps")), uint64_t(HashName("OnSpawn")),
                                           uint64_t(HashName("OnPostSpawn"))};
    for (int i = 0; i < m_cMember; ++i) {
        const uint64_t key = m_amemberHash[i];
        if (key != s_akeySpawn[0] && key != s_akeySpawn[1] && key != s_akeySpawn[2])
            return false;
    }
    return true;
}

int SpliceClass::CountEntriesOfKind(int32_t kind) const
{
    int c = 0;
    for (int i = 0; i < m_cdesc; ++i)
        c += m_apdesc[i].m_kind == kind;
    return c;
}

CSpliceEnv *PSpliceEnvNew(const SpliceClass *pclass, CBasic *pobj, CBasic *, const void *)
{
    if (!pclass)
        return nullptr;
    void *pv = g_slotheapSpliceEnv.PvAlloc();
    if (!pv)
        FatalOutOfMemory(sizeof(CSpliceEnv), "CSpliceEnv");
    CSpliceEnv *penv = new (pv) CSpliceEnv;
    penv->m_pclass = pclass;
    penv->m_pobj = pobj;
    return penv;
}

void AddRefSpliceEnv(CSpliceEnv *penv)
{
    if (penv)
        ++penv->m_cRef;
}

void ReleaseSpliceEnv(CSpliceEnv *penv)
{
    if (!penv || --penv->m_cRef > 0)
        return;
    penv->~CSpliceEnv();
    g_slotheapSpliceEnv.Free(penv);
}

void PushSpliceEnv(CBasic *pobj, CSpliceEnv *penv)
{
    AddRefSpliceEnv(penv);
    penv->m_pNext = pobj->spliceEnv;
    pobj->spliceEnv = penv;
}

void PopSpliceEnv(CBasic *pobj)
{
    CSpliceEnv *penv = pobj->spliceEnv;
    if (!penv)
        return;
    pobj->spliceEnv = penv->m_pNext;
    penv->m_pNext = nullptr;
    ReleaseSpliceEnv(penv);
}

void ReleaseSpliceEnvList(CBasic *pobj)
{
    while (pobj->spliceEnv)
        PopSpliceEnv(pobj);
}

void PRunSpliceCallback(CBasic *pobj, int32_t evid, int cArg, const void *const *apvArg, void *pvResult)
{
    if (!pobj || !pobj->spliceEnv)
        return;
    const SpliceClass *pclass = pobj->spliceEnv->m_pclass;
    if (pclass && pclass->m_pfnCallback)
        pclass->m_pfnCallback(pobj, evid, cArg, apvArg, pvResult);
}
