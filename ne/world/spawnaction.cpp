#include "ne/world/spawnaction.h"

#include "ne/object/lo.h"
#include "ne/reflect/classrec.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

namespace {

constexpr uint32_t kgrfqActionTarget = QUERYF_Anywhere | QUERYF_SameOwner;

} // namespace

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
        if (!plo || !CProxySite::FMatchesAction(plo, action))
            continue;
        ApplyScriptInjection(plo, pbasicContext, action.m_phandler->m_pfnMember, action.m_phandler->m_pclass);
    }
}
