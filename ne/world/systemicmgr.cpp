#include "ne/world/systemicmgr.h"

#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/proxysite.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

QM_DEFINE_OBJECT_FACTORY(CSystemicManager)

namespace {

constexpr uint32_t kgrfqProxySite = QUERYF_Anywhere | QUERYF_OwnedBy;

CSystemicManager *g_psystemicmgrActive = nullptr;

bool FIsProxySite(const CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidProxySite);
}

} // namespace

CSystemicManager *PActiveSystemicManager()
{
    return g_psystemicmgrActive;
}

SSystemicProxyConfig::~SSystemicProxyConfig()
{
    DropObjectRef(&m_pbasicSite);
}

CSystemicManager::~CSystemicManager()
{
    if (g_psystemicmgrActive == this)
        g_psystemicmgrActive = nullptr;
    for (SSystemicProxyConfig *pconfig : m_apconfig)
        delete pconfig;
}

void CSystemicManager::OnAdd()
{
    CLo::OnAdd();
    g_psystemicmgrActive = this;
    LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidSystemicProxySite), [this](CLo *plo) {
        if (plo->FAdded())
            SetProxyObject(plo);
    });
}

void CSystemicManager::OnRemove()
{
    if (g_psystemicmgrActive == this)
        g_psystemicmgrActive = nullptr;
    CLo::OnRemove();
}

SSystemicProxyConfig *CSystemicManager::ProxyConfigure(uint64_t hashProxy, int64_t hashGroup, int32_t sysenck,
                                                       int32_t grfRoad, float dtCooldown, bool fStrictNav,
                                                       bool fLeaveOnScram, bool fCountsTowardThresholds)
{
    if (PFindProxyConfig(hashProxy))
        return nullptr;
    SSystemicProxyConfig *pconfig = new SSystemicProxyConfig;
    pconfig->m_hashProxy = hashProxy;
    pconfig->m_hashGroup = hashGroup;
    pconfig->m_sysenck = sysenck;
    pconfig->m_grfRoad = grfRoad;
    pconfig->m_dtCooldown = dtCooldown;
    pconfig->m_fStrictNav = fStrictNav;
    pconfig->m_fLeaveOnScram = fLeaveOnScram;
    pconfig->m_fCountsTowardThresholds = fCountsTowardThresholds;
    CLo *plo = g_worldmgr.PFindObjectByName(kgrfqProxySite, hashProxy, this, m_pspawnOwner);
    if (FIsProxySite(plo))
        TakeObjectRef(&pconfig->m_pbasicSite, plo);
    m_apconfig.Append(pconfig);
    return pconfig;
}

SSystemicProxyConfig *CSystemicManager::PFindProxyConfig(uint64_t hashProxy) const
{
    for (SSystemicProxyConfig *pconfig : m_apconfig) {
        if (pconfig->m_hashProxy == hashProxy)
            return pconfig;
    }
    return nullptr;
}

void CSystemicManager::SetProxyObject(CLo *psite)
{
    SSystemicProxyConfig *pconfig =
        psite && psite->m_pdata ? PFindProxyConfig(psite->m_pdata->m_nameid) : nullptr;
    if (!pconfig)
        return;
    DropObjectRef(&pconfig->m_pbasicSite);
    TakeObjectRef(&pconfig->m_pbasicSite, psite);
}
