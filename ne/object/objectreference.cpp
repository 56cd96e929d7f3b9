#include "ne/object/objectreference.h"

#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/signalargs.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/targetfilter.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

extern const uint32_t g_cbCObjectReference = sizeof(CObjectReference);
// The fields after the definition header keep the order and places packs
// store them in.
static_assert(sizeof(SObjectReferenceData) == sizeof(SLoData) + 72);

void *PvCreateCObjectReference(void *pvArena)
{
    return PvCreateBasic<CObjectReference>(pvArena);
}

void DestroyCObjectReference(void *pv)
{
    DeleteVirtualObject(pv);
}

QM_DEFINE_DATA_FACTORY(SObjectReferenceData, kcidObjectReferenceData)

namespace {

constexpr int8_t kstatePackReady = 6;

// Takes penv out of the object's environment list wherever it stands and
// drops the list's reference; nothing when it is not in the list.
void RemoveSpliceEnv(CBasic *pobj, CSpliceEnv *penv)
{
    if (pobj->spliceEnv == penv) {
        pobj->PopSpliceEnv();
        return;
    }
    for (CSpliceEnv *penvCur = pobj->spliceEnv; penvCur; penvCur = penvCur->m_pParent) {
        if (penvCur->m_pParent == penv) {
            AddRefSpliceEnv(penv->m_pParent);
            penvCur->m_pParent = penv->m_pParent;
            ReleaseSpliceEnv(penv);
            return;
        }
    }
}

} // namespace

CObjectReference::~CObjectReference()
{
    m_aryplistener.Free();
    ReleaseSpliceEnv(m_penvMod);
    m_penvMod = nullptr;
    if (m_ploTarget)
        m_ploTarget->referrers.Remove(&m_ploTarget);
    m_ploTarget = nullptr;
    m_aryidPath.Free();
}

const SObjectReferenceData *CObjectReference::PData() const
{
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidObjectReferenceData))
        return nullptr;
    return static_cast<const SObjectReferenceData *>(m_pdata);
}

void CObjectReference::AddListener(IObjectReferenceListener *plistener)
{
    m_aryplistener.Append(plistener);
    if (m_ploTarget)
        plistener->OnTargetBound(m_ploTarget);
}

int CObjectReference::RemoveListener(IObjectReferenceListener *plistener)
{
    for (int i = 0; i < m_aryplistener.C(); ++i) {
        if (m_aryplistener[i] == plistener) {
            m_aryplistener.RemoveAt(i);
            break;
        }
    }
    return m_aryplistener.C();
}

int CObjectReference::GetTargetPackIndex() const
{
    const SObjectReferenceData *pdata = PData();
    int64_t idPack = pdata ? pdata->m_idPack : -1;
    if (idPack == -1 && !m_aryidPath.FEmpty())
        idPack = int64_t(m_aryidPath[0]);
    if (idPack == -1)
        return -1;
    const uint16_t w = FindHashInSortedTable(&g_packset, uint64_t(idPack));
    return w == 0xffff ? -1 : int(w);
}

void CObjectReference::SetTargets(const uint64_t *aid, int cid)
{
    Unbind();
    m_aryidPath.CopyFrom(aid, aid + cid);
    if (!m_aryidPath.FEmpty())
        Resolve();
}

void CObjectReference::Resolve()
{
    if (m_ploTarget || m_aryidPath.FEmpty())
        return;
    const int iPack = GetTargetPackIndex();
    if (iPack == -1)
        return;
    const CPack *ppack = g_packset.PPackFind(HashOfPackOrdinal(&g_packset, uint16_t(iPack)));
    if (!ppack || ppack->m_statePublic != kstatePackReady)
        return;
    CLo *ploTarget =
        g_worldmgr.PFindObjectByNameList(QUERYF_Anywhere | QUERYF_ExactOwner, m_aryidPath.begin() + 1,
                                         m_aryidPath.C() - 1, nullptr, PObjectDefinitionClass(ppack));
    if (!ploTarget)
        return;
    m_ploTarget = ploTarget;
    ploTarget->referrers.Add(&m_ploTarget);
    if (FAdded())
        ApplyMod();
    for (IObjectReferenceListener *plistener : m_aryplistener)
        plistener->OnTargetBound(ploTarget);
}

void CObjectReference::Unbind()
{
    if (!m_ploTarget)
        return;
    if (FAdded())
        RetractMod();
    CLo *ploTarget = m_ploTarget;
    for (IObjectReferenceListener *plistener : m_aryplistener)
        plistener->OnTargetUnbound(ploTarget);
    ploTarget->referrers.Remove(&m_ploTarget);
    m_ploTarget = nullptr;
}

void CObjectReference::ApplyMod()
{
    const SObjectReferenceData *pdata = PData();
    if (!m_ploTarget || !pdata || !pdata->m_pclassMod ||
        !FPassesTargetFilter(pdata, m_ploTarget, m_ploTarget->m_pspawnOwner))
        return;
    CSpliceEnv *penv = PSpliceEnvNew(pdata->m_pclassMod, m_ploTarget, m_pspawnOwner);
    AddRefSpliceEnv(penv);
    ReleaseSpliceEnv(m_penvMod);
    m_penvMod = penv;
    m_ploTarget->PushSpliceEnv(penv);
    PRunSpliceCallback(m_ploTarget, EVID_OnApplyMod);
}

// Only an environment this reference pushed is taken back: a target that
// failed the filter got none, and another environment pushed above it since
// stays where it is.
void CObjectReference::RetractMod()
{
    if (!m_penvMod)
        return;
    if (m_ploTarget) {
        PRunSpliceCallback(m_ploTarget, EVID_OnRetractMod);
        RemoveSpliceEnv(m_ploTarget, m_penvMod);
    }
    ReleaseSpliceEnv(m_penvMod);
    m_penvMod = nullptr;
}

void CObjectReference::InitFromDefinition(const SSpawnArgs *pargs)
{
    CLo::InitFromDefinition(pargs);
    if (!m_aryidPath.FEmpty())
        return;
    Unbind();
    if (const SObjectReferenceData *pdata = PData(); pdata && pdata->m_listPath.m_c > 0)
        m_aryidPath.CopyFrom(pdata->m_listPath.m_aid, pdata->m_listPath.m_aid + pdata->m_listPath.m_c);
    if (!m_aryidPath.FEmpty())
        Resolve();
}

void CObjectReference::RefreshWorldState()
{
    CLo::RefreshWorldState();
    Subscribe(kSignalPackSpawned);
    Subscribe(kSignalPackUnspawning);
    Resolve();
}

void CObjectReference::OnSignal(int32_t signalNumber, CSignalArgs *pargs)
{
    CBasic *pobj = pargs ? pargs->ArgObject(0) : nullptr;
    if (!pobj || pobj->ClassId() != kcidPack)
        return;
    const int iPack = static_cast<const CPack *>(pobj)->m_iManifest;
    if (iPack == -1 || iPack != GetTargetPackIndex())
        return;
    if (signalNumber == kSignalPackSpawned)
        Resolve();
    else
        Unbind();
}

void CObjectReference::OnAdd()
{
    CLo::OnAdd();
    if (m_ploTarget)
        ApplyMod();
}

void CObjectReference::OnRemove()
{
    if (m_ploTarget)
        RetractMod();
    CLo::OnRemove();
}

void CObjectReference::Despawn()
{
    Unbind();
    UnsubscribeAll();
    CLo::Despawn();
}
