#include "ne/world/worldmgr.h"

#include "ne/object/objectgroup.h"

#include "ne/camera/view.h"
#include "ne/converse/proximitypacks.h"
#include "ne/core/hashmap.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/input/joy.h"
#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/object/lolist.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/renderview.h"
#include "ne/render/viewfanout.h"
#include "ne/scene/light.h"
#include "ne/world/bootsequence.h"
#include "ne/world/paletteupload.h"
#include "ne/world/proxyfile.h"
#include "ne/world/worldprocess.h"

CWorldManager::CWorldManager()
{
    refcount = 1; // the one world object is never released
    m_apwproc.m_memk = MEMK_StreamMisc;
    for (CAry<SWorldUpdater *> &aryList : m_aapupdList)
        aryList.m_memk = MEMK_ObjectData;
}

CWorldManager::~CWorldManager()
{
    for (CWorldProcess *pwproc : m_apwproc)
        delete pwproc;
    m_apwproc.Free();
    m_pwprocCur = nullptr;
    delete m_pviewCur;
    m_pviewCur = nullptr;
    delete m_ppalup;
    m_ppalup = nullptr;
    if (m_preqWorld) {
        // The request leaves the pager as its last reference goes.
        CBasic *pbasicReq = m_preqWorld;
        m_preqWorld = nullptr;
        DropObjectRef(&pbasicReq);
    }
    ObjectGroup::FreeHeroSiteReq();
    delete m_prviewMain;
    m_prviewMain = nullptr;
    DropObjectRef(&m_pbasicDefaultLight);
    delete m_pfanout;
    m_pfanout = nullptr;
    m_aprviewFrame.Free();
    CancelAllTimers();
    m_aryploDeferredDestroy.Clear();
    m_aryobjPendingOwner.Clear();
    ReleaseJoy(m_pjoyInputLock);
    m_pjoyInputLock = nullptr;
}

void CWorldManager::Init()
{
    constexpr int32_t kclassReqWorld = 1;
    if (!m_preqWorld) {
        m_preqWorld = PPackReqNew(&g_packpager, kclassReqWorld, 0.0f);
        if (m_preqWorld)
            g_packpager.InsertReq(m_preqWorld);
    }
    g_proximitypacks.CreateRequest();
    PaletteUpload().AllocFirstBlock();
    m_listener.Subscribe(kSignalOnlineConfigUpdated);
    m_listener.Subscribe(kSignalProfileWorldChanged);
    UpdateWorldStateMode();
}

void CWorldSignalListener::OnSignal(int32_t signalNumber, CSignalArgs *)
{
    if (signalNumber == kSignalProfileWorldChanged)
        g_worldmgr.UpdateWorldStateMode();
    else if (signalNumber == kSignalOnlineConfigUpdated)
        g_worldmgr.UpdateFeatureLevel();
}

void CWorldManager::EnsureDefaultLight()
{
    constexpr uint64_t knameDefaultLight = 0x3b5af2abe98dde8d;
    if (m_pbasicDefaultLight)
        return;
    bool fWorldLight = false;
    LoTypeList::Walk(PObjectListOfType(kcidLight), [&fWorldLight](CLo *plo) {
        const SLightData *pdata = static_cast<CLight *>(plo)->PLightData();
        fWorldLight |= pdata && pdata->m_nLocal == 0;
    });
    if (fWorldLight)
        return;
    auto *pdata = static_cast<SLightData *>(PvCreateClassInstance(kcidLightData, nullptr));
    if (!pdata)
        return;
    pdata->m_nameid = knameDefaultLight;
    pdata->m_nLocal = 0;
    pdata->m_nEnable = 1;
    pdata->m_nFlags = 0;
    pdata->m_aflParam[0] = 1.0f;
    pdata->m_aflParam[1] = 1.0f;
    pdata->m_aflParam[2] = 16.0f;
    SLoData::AddRef(pdata);
    CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
    SLoData::Release(pdata); // the light holds its own reference
    if (!plo || plo->ClassId() != kcidLight)
        return;
    SXform mat;
    SXform::FromForwardZUp(mat, Normalize(SVec4{-0.3f, 0.5f, -1.0f, 0.0f}));
    static_cast<CLight *>(plo)->SetRotWorld(mat);
    TakeObjectRef(&m_pbasicDefaultLight, plo);
}

void CWorldManager::ThawViews(bool fFreeze)
{
    if (uint8_t(fFreeze) == m_fViewsFrozen)
        return;
    m_fViewsFrozen = uint8_t(fFreeze);
    WalkViews([fFreeze](CView *pview) {
        if (fFreeze) {
            pview->m_axformFrozen[0] = pview->m_xformWorld;
            pview->m_axformFrozen[1] = pview->m_xformRender;
            return;
        }
        pview->SetWorldMatrix(pview->m_axformFrozen[0]);
        pview->m_xformRender = pview->m_axformFrozen[1];
        pview->m_xformRenderCopy = pview->m_axformFrozen[1];
    });
}

namespace {

constexpr int32_t kcidDisableCombat = 631;
int32_t s_cDisableCombat = 0; // live CDisableCombat tokens; main thread

} // namespace

CDisableCombat::CDisableCombat()
{
    ++s_cDisableCombat;
}

CDisableCombat::~CDisableCombat()
{
    --s_cDisableCombat;
}

const SClassRecord *CDisableCombat::PDescriptor() const
{
    return &g_aclassrec[kcidDisableCombat];
}

int32_t CDisableCombat::ClassId() const
{
    return kcidDisableCombat;
}

extern const uint32_t g_cbCDisableCombat = sizeof(CDisableCombat);

bool FIsCombatDisabled()
{
    return s_cDisableCombat > 0;
}

void CWorldManager::StartBootSequence()
{
    FCanStartProcess(new CBootSequence);
}

CWorldManager g_worldmgr;

SDefinitionList *CWorldManager::PDefinitionListOfType(int32_t cid)
{
    return cid >= 0 && cid < kcClassRecord ? &m_adeflist[cid] : nullptr;
}

SLoList *CWorldManager::PObjectListOfType(int32_t cid)
{
    return cid >= 0 && cid < kcClassRecord ? &m_alolistType[cid] : nullptr;
}

SLoList *CWorldManager::PObjectNameBucket(uint64_t nameid)
{
    return &m_alolistName[FoldKey64(nameid) % kcNameBucket];
}

SLoList *CWorldManager::PNameOwnerBucket(uint64_t nameid, const CSpawnable *pspawnOwner)
{
    constexpr uint32_t kOwnerMul = 514229;
    const uint32_t foldOwner = FoldKey64(uint64_t(uintptr_t(PEffectiveOwner(pspawnOwner))));
    return &m_alolistNameOwner[(foldOwner * kOwnerMul + FoldKey64(nameid)) % kcNameOwnerBucket];
}

SProxyFileList *CWorldManager::PProxyFileNameBucket(uint64_t nameid)
{
    return &m_alistProxyName[FoldKey64(nameid) % kcNameBucket];
}

void CWorldManager::ReleaseDestroyedObjects()
{
    CAry<CLo *> aplo = static_cast<CAry<CLo *> &&>(m_aploDestroyed);
    for (CLo *plo : aplo)
        ReleaseCounted(plo);
}

bool CWorldManager::AddInvalidMotion(CLo *plo)
{
    for (int i = 0; i < m_cInvalidMotion; ++i) {
        if (m_aploInvalidMotion[i] == plo)
            return true;
    }
    // Despawned entries leave null words; reuse them before growing.
    for (int i = 0; i < m_cInvalidMotion; ++i) {
        if (!m_aploInvalidMotion[i]) {
            m_aploInvalidMotion[i] = plo;
            plo->referrers.Add(&m_aploInvalidMotion[i]);
            return true;
        }
    }
    if (m_cInvalidMotion >= kcInvalidMotionMax)
        return false;
    m_aploInvalidMotion[m_cInvalidMotion] = plo;
    plo->referrers.Add(&m_aploInvalidMotion[m_cInvalidMotion]);
    ++m_cInvalidMotion;
    return true;
}
