#include "ne/input/usermgr.h"

#include "ne/core/frameclock.h"
#include "ne/core/platform_time.h"
#include "ne/core/servicelinks.h"
#include "ne/input/buttonkindsets.h"
#include "ne/input/joy.h"
#include "ne/input/joylistener.h"
#include "ne/input/padslotdefaults.h"
#include "ne/online/localusers.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classrec.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"

#include <algorithm>

CUserManager g_usermgr;
bool g_fKeyboardActive = false;
SInputMode g_inputmode = {false, false, false, false, false, false, false, false, false, IPDK_XboxOne};

namespace {

constexpr int32_t kcidUserManager = 527;
constexpr float kTouchWidth = 1920.0f;
constexpr float kTouchHeight = 942.0f;
constexpr int32_t kdtickVibrationRefresh = 2160; // 1.5 s

} // namespace

extern const uint32_t g_cbCUserManager = sizeof(CUserManager);

void SetDefaultTouchMaps(SPadSlot *pslot)
{
    pslot->touchmapX = {0.0f, kTouchWidth, -1.0f, 1.0f};
    pslot->touchmapY = {0.0f, kTouchHeight, 1.0f, -1.0f};
    pslot->touchAspect = kTouchWidth / kTouchHeight;
}

void ResetPadSlot(SPadSlot *pslot)
{
    pslot->fConnected = 0;
    pslot->xMouse = pslot->yMouse = pslot->dxMouseRaw = pslot->dyMouseRaw = 0.0f;
    std::fill(std::begin(pslot->avGyro), std::end(pslot->avGyro), 0.0f);
    std::fill(std::begin(pslot->avMotion), std::end(pslot->avMotion), 0.0f);
    for (auto &xy : pslot->axyTouch)
        xy[0] = xy[1] = 0.0f;
    pslot->cTouch = 0;
    ResetStick(&pslot->stickLeft);
    ResetStick(&pslot->stickRight);
    pslot->fStickReset = 0;
    pslot->xLeft = pslot->yLeft = pslot->magLeft = 0.0f;
    pslot->xRight = pslot->yRight = pslot->magRight = 0.0f;
    pslot->btns.Reset();
    pslot->uL2 = pslot->uR2 = 0.0f;
    pslot->iMotionHead = pslot->cMotion = 0;
    pslot->fTouchEmulationLatch = 0;
}

void InitPlayerPadSlot(SPadSlot *pslot, int32_t iSlot)
{
    pslot->iSlot = iSlot;
    pslot->userId = -1;
    pslot->playerPlatform = -1;
    SetDefaultTouchMaps(pslot);
    pslot->rgbaLightBarSent = g_rgbaLightBarNoPad;
    pslot->atfSent[0] = pslot->atfSent[1] = {};
    ResetPadSlot(pslot);
}

CUserManager::CUserManager()
    : m_apjoyUnassigned(MEMK_Ary), m_idleState(kIdleActive), m_qpcIdleStart(ksd::Platform::MonotonicTicks()),
      m_tickVibrationRefresh(TICK_NEVER), m_tickHapticsRetry(TICK_NEVER), m_playerHapticsOutput(-1)
{
    refcount = 1;
    for (int i = 0; i < kcPadSlot; ++i)
        InitPlayerPadSlot(&m_apadslot[i], i);
    InitPlayerPadSlot(&m_padslotDefault, -1);
}

CUserManager::~CUserManager()
{
    ReleaseJoys();
    m_apjoyUnassigned.Free();
}

const SClassRecord *CUserManager::PDescriptor() const
{
    return &g_aclassrec[kcidUserManager];
}

int32_t CUserManager::ClassId() const
{
    return kcidUserManager;
}

void CUserManager::SetIdleState(int32_t state)
{
    if (state == m_idleState)
        return;
    m_idleState = state;
    m_qpcIdleStart = ksd::Platform::MonotonicTicks();
}

namespace {

constexpr float kdtLongIdle = 600.0f; // seconds

float SecondsSince(int64_t qpc)
{
    return float(ksd::Platform::NsFromTicks(ksd::Platform::MonotonicTicks() - qpc)) * 1e-9f;
}

} // namespace

float CUserManager::IdleSeconds() const
{
    if (m_idleState == kIdleIdle)
        return SecondsSince(m_qpcIdleStart);
    if (m_idleState == kIdleLongIdle)
        return SecondsSince(m_qpcIdleStart) + kdtLongIdle;
    return 0.0f;
}

namespace {

void ClearGrants(CJoy *pjoy)
{
    pjoy->setCapture.agrfFbtnGranted[0] = pjoy->setCapture.agrfFbtnGranted[1] = 0;
    pjoy->setPeek.agrfFbtnGranted[0] = pjoy->setPeek.agrfFbtnGranted[1] = 0;
    pjoy->setCapture.grfCapkGranted = pjoy->setPeek.grfCapkGranted = 0;
}

} // namespace

bool CUserManager::RegisterJoy(CJoy *pjoy)
{
    if (pjoy->m_player < 0 || pjoy->m_player >= kcPadSlot) {
        m_apjoyUnassigned.Append(pjoy);
        ClearGrants(pjoy);
        return true;
    }
    if (!m_apadslot[pjoy->m_player].joys.FInsert(pjoy))
        return false;
    ArbitrateSlot(pjoy->m_player);
    return true;
}

void CUserManager::UnregisterJoy(CJoy *pjoy)
{
    for (int i = 0; i < m_apjoyUnassigned.C(); ++i) {
        if (m_apjoyUnassigned[i] == pjoy) {
            m_apjoyUnassigned.RemoveAt(i);
            return;
        }
    }
    if (pjoy->m_player < 0 || pjoy->m_player >= kcPadSlot)
        return;
    m_apadslot[pjoy->m_player].joys.Remove(pjoy);
    ArbitrateSlot(pjoy->m_player);
}

void CUserManager::ArbitrateSlot(int iSlot)
{
    if (iSlot >= 0 && iSlot < kcPadSlot)
        m_apadslot[iSlot].joys.Arbitrate();
}

void CUserManager::ArbitrateAll()
{
    m_btnmapkArbitrated = CurrentBtnmapk();
    m_contorkArbitrated = CurrentContork();
    for (int i = 0; i < kcPadSlot; ++i)
        ArbitrateSlot(i);
}

void ClearStickHistories(CUserManager *pusermgr)
{
    for (SPadSlot &slot : pusermgr->m_apadslot) {
        slot.stickLeft.histA.Clear();
        slot.stickLeft.histB.Clear();
        slot.stickRight.histA.Clear();
        slot.stickRight.histB.Clear();
    }
}

namespace {

void FirePadsReset(bool fClearHistories)
{
    CSignalArgs args;
    args.args[args.count++].AssignBool(fClearHistories ? 1 : 0);
    FireSignal(&g_signalhub, ksignalPadsReset, &args);
    args.Release();
}

} // namespace

void CUserManager::ResetPads(bool fClearHistories)
{
    ArbitrateAll();
    if (fClearHistories)
        ClearStickHistories(this);
    CJoyListener::RefreshAll();
    FirePadsReset(fClearHistories);
}

void CUserManager::ReleaseMenuCapture()
{
    for (SPadSlot &slot : m_apadslot) {
        if (slot.playerPlatform < 0)
            continue;
        SPadButtons &btns = slot.btns;
        for (int w = 0; w < 2; ++w) {
            const uint64_t grf = g_fbtnmaskGameKeyboardActions.aqw[w];
            btns.grfBlocked.aqw[w] = grf & btns.grfDown.aqw[w];
            btns.grfDown.aqw[w] &= ~grf;
            btns.grfDownPrev.aqw[w] &= ~grf;
            btns.grfPressed.aqw[w] &= ~grf;
            btns.grfReleased.aqw[w] &= ~grf;
        }
    }
}

void CUserManager::SetVibrationRefresh()
{
    m_tickVibrationRefresh = g_frameclock.m_aclk[CLOCKK_Frame].m_tick + kdtickVibrationRefresh;
}

void CUserManager::SetupControllers()
{
    m_tickVibrationRefresh = g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
    for (int i = 0; i < kcPadSlot; ++i) {
        m_apadslot[i].iSlot = i;
        ResetPadSlot(&m_apadslot[i]);
    }
    m_padslotDefault.playerPlatform = -1;
    ResetPadSlot(&m_padslotDefault);
    ReleaseJoys();
    const int32_t userId = GetMainUserId();
    m_apjoyStartup[0] = PJoyNew(this, userId, JOYPRI_Assert, SJoyRequest{});
    m_apjoyStartup[1] = PJoyNewAll(this, userId, JOYPRI_Debug);
    m_apjoyStartup[2] = PJoyNewAll(this, userId, JOYPRI_Zero);
    for (int i = 1; i < 3; ++i)
        if (m_apjoyStartup[i])
            m_apjoyStartup[i]->m_fLocked = 1;
}

void CUserManager::ReleaseJoys()
{
    for (CJoy *&pjoy : m_apjoyStartup) {
        ReleaseJoy(pjoy);
        pjoy = nullptr;
    }
}

void SetupControllers(CUserManager *pusermgr)
{
    pusermgr->SetupControllers();
}

void ApplyStickResponseOption()
{
    const int32_t option = g_gamestate.GetPadOption(PADOPTK_StickResponse);
    if (option == g_usermgr.m_nStickResponseApplied)
        return;
    g_usermgr.m_nStickResponseApplied = option;
    ApplyStickResponseParams(option);
    for (SPadSlot &slot : g_usermgr.m_apadslot)
        slot.fStickReset = 1;
}

int32_t GetMainUserId()
{
    const CAry<int32_t> *paryId = PLocalUserIds();
    return paryId->FEmpty() ? -1 : (*paryId)[0];
}
