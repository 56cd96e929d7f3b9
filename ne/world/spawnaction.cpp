#include "ne/world/spawnaction.h"

#include "ne/object/lo.h"
#include "ne/reflect/classrec.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

namespace {

constexpr uint32_t kgrfqActionTarget = QUERYF_Anywhere | QUERYF_SameOwner;

bool FHasTag(const CLo *plo, uint64_t tag)
{
    for (const CSpliceEnv *penv = plo->spliceEnv; penv; penv = penv->m_pParent) {
        if (FSpliceClassHasTag(penv->m_pclass, tag))
            return true;
    }
    return false;
}

} // namespace

bool FSpawnActionMatches(const SSpawnAction &action, const CLo *plo)
{
    if (!plo || !FClassIdIsA(plo->ClassId(), action.m_cid))
        return false;
    for (int i = 0; i < action.m_ctag; ++i) {
        if (!FHasTag(plo, uint64_t(action.m_atag[i])))
            return false;
    }
    return true;
}

void RunSpawnActions(CSpawnSet *pset, const SSpawnAction *aaction, int caction, CBasic *pbasicContext)
{
    CProxyFile *pproxy = pset && !pset->m_approxy.FEmpty() ? pset->m_approxy[0] : nullptr;
    for (int i = 0; i < caction; ++i) {
        const SSpawnAction &action = aaction[i];
        if (!action.m_phandler)
            continue;
        CLo *plo =
            action.m_nameid == -1
                ? PGroupFirstChild(pproxy)
                : g_worldmgr.PFindObjectByName(kgrfqActionTarget, uint64_t(action.m_nameid), nullptr, pproxy);
        if (plo && action.m_keySub != -1)
            plo = plo->PSubObject(uint64_t(action.m_keySub), action.m_cid);
        if (!plo || !FSpawnActionMatches(action, plo))
            continue;
        ApplyScriptInjection(plo, pbasicContext, action.m_phandler->m_pfnMember, action.m_phandler->m_pclass);
    }
}
