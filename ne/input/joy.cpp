#include "ne/input/joy.h"

#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/core/slotheap.h"
#include "ne/input/padslotdefaults.h"
#include "ne/input/slotheaps.h"
#include "ne/input/usermgr.h"
#include "ne/reflect/classrec.h"
#include "ne/world/po.h"

namespace {

constexpr int32_t kcidJoy = 528;
constexpr int32_t kcbJoySlot = 360; // the "CJoy" slot heap's slot size

// Every construction takes the next number; newer objects win among equal priorities.
int32_t s_nJoySeq = 0;

const int32_t s_atickNever[BTNTIMEK_Max] = {TICK_NEVER, TICK_NEVER, TICK_NEVER, TICK_NEVER, TICK_NEVER};

int32_t TickUnscaled()
{
    return g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
}

int32_t PlayerOfUser(const CUserManager *pusermgr, int32_t userId)
{
    for (int i = 0; i < kcPadSlot; ++i)
        if (pusermgr->m_apadslot[i].userId == userId && userId >= 0)
            return i;
    return -1;
}

SJoyRequest RequestAll()
{
    SJoyRequest req = {};
    for (int32_t btnk = 0; btnk < kcBtnk; ++btnk)
        req.SetBtnk(btnk);
    req.grfAbscapk = (uint64_t{1} << kcAbscapk) - 1;
    return req;
}

} // namespace

extern const uint32_t g_cbCJoy = sizeof(CJoy);
static_assert(sizeof(CJoy) <= kcbJoySlot, "a CJoy fits its slot heap's slot");

void *CJoy::operator new(size_t) noexcept
{
    return g_slotheapJoy.PvAlloc();
}

void CJoy::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapJoy.Free(pv);
}

CJoy::CJoy(int32_t player, int32_t userId, CBasic *pobjView, int32_t priority, const SJoyRequest &req)
    : SJoyArbitration{}, m_player(player), m_userId(userId), m_atf{}, m_rgbaLightBar(g_rgbaLightBarDefault),
      m_aprumble(MEMK_Object)
{
    joypri = priority;
    nSeq = s_nJoySeq;
    setCapture.req = req;
    m_ppadslot = player >= 0 ? &g_usermgr.m_apadslot[player] : &g_usermgr.m_padslotDefault;
    SetViewObject(pobjView);
    m_fRegistered = g_usermgr.RegisterJoy(this);
    ++s_nJoySeq;
}

CJoy::~CJoy()
{
    StopAllRumbles();
    g_usermgr.UnregisterJoy(this);
    SetViewObject(nullptr);
    m_aprumble.Free();
}

const SClassRecord *CJoy::PDescriptor() const
{
    return &g_aclassrec[kcidJoy];
}

int32_t CJoy::ClassId() const
{
    return kcidJoy;
}

void CJoy::UpdateLate()
{
    // Nothing of a controller object is kept across the world update.
}

void CJoy::SetBtnkMaskOf(SJoyMaskSet *pset, const SJoyRequest &req)
{
    if (m_fLocked)
        return;
    pset->req = req;
    if (m_player >= 0)
        g_usermgr.ArbitrateSlot(m_player);
}

void CJoy::SetPeekMask(const SJoyRequest &req)
{
    SetBtnkMaskOf(&setPeek, req);
}

void CJoy::SetCaptureMaskFrom(const int32_t *abtnk, int cbtnk, const int32_t *aabscapk, int cabscapk)
{
    SetBtnkMaskOf(&setCapture, BtnkMaskFromList(abtnk, cbtnk, aabscapk, cabscapk));
}

void CJoy::SetPeekMaskFrom(const int32_t *abtnk, int cbtnk, const int32_t *aabscapk, int cabscapk)
{
    SetBtnkMaskOf(&setPeek, BtnkMaskFromList(abtnk, cbtnk, aabscapk, cabscapk));
}

void CJoy::SetPlayer(CUserManager *pusermgr, CJoy *pjoy, int32_t player)
{
    if (pjoy->m_player == player)
        return;
    pusermgr->UnregisterJoy(pjoy);
    pjoy->m_player = player;
    pjoy->m_ppadslot = player >= 0 ? &pusermgr->m_apadslot[player] : &pusermgr->m_padslotDefault;
    pusermgr->RegisterJoy(pjoy);
}

void CJoy::SetViewObject(CBasic *pobj)
{
    m_pobjView = pobj;
}

CBasic *CJoy::PViewObject() const
{
    if (m_pobjView)
        return m_pobjView;
    return m_userId >= 0 ? g_gametextlanguage.m_idtable.PFind(m_userId) : nullptr;
}

int32_t CJoy::UserId() const
{
    if (m_userId >= 0)
        return m_userId;
    const CPo *ppo = PPo(m_pobjView);
    return ppo ? ppo->UserId() : -1;
}

bool CJoy::FHasBtnkGrant(const SJoyMaskSet &set, int32_t btnk) const
{
    return set.req.FHasBtnk(btnk) && set.FHasFbtnGrant(MapBtnkToBit(btnk));
}

// The queries: the grant first, then the player's pad state.

bool CJoy::FIsBtnkDown(int32_t btnk) const
{
    return FHasBtnkGrant(setCapture, btnk) && m_ppadslot->btns.grfDown.FIsSet(MapBtnkToBit(btnk));
}

bool CJoy::FIsBtnkDownPeek(int32_t btnk) const
{
    return FHasBtnkGrant(setPeek, btnk) && m_ppadslot->btns.grfDown.FIsSet(MapBtnkToBit(btnk));
}

bool CJoy::FIsBtnkPressed(int32_t btnk, float dtWindow)
{
    return FHasBtnkGrant(setCapture, btnk) &&
           m_ppadslot->btns.FPressedWithin(MapBtnkToBit(btnk), dtWindow, TickUnscaled(), true);
}

bool CJoy::FIsBtnkPressedNoClear(int32_t btnk, float dtWindow)
{
    return FHasBtnkGrant(setCapture, btnk) &&
           m_ppadslot->btns.FPressedWithin(MapBtnkToBit(btnk), dtWindow, TickUnscaled(), false);
}

bool CJoy::FIsBtnkPressedPeek(int32_t btnk) const
{
    return FHasBtnkGrant(setPeek, btnk) && m_ppadslot->btns.grfPressed.FIsSet(MapBtnkToBit(btnk));
}

bool CJoy::FIsBtnkReleased(int32_t btnk, float dtWindow)
{
    return FHasBtnkGrant(setCapture, btnk) &&
           m_ppadslot->btns.FReleasedWithin(MapBtnkToBit(btnk), dtWindow, TickUnscaled(), true);
}

bool CJoy::FIsBtnkReleasedNoClear(int32_t btnk, float dtWindow)
{
    return FHasBtnkGrant(setCapture, btnk) &&
           m_ppadslot->btns.FReleasedWithin(MapBtnkToBit(btnk), dtWindow, TickUnscaled(), false);
}

bool CJoy::FIsBtnkReleasedPeek(int32_t btnk) const
{
    return FHasBtnkGrant(setPeek, btnk) && m_ppadslot->btns.grfReleased.FIsSet(MapBtnkToBit(btnk));
}

bool CJoy::FIsBtnkHeld(int32_t btnk)
{
    if (!FIsBtnkHeldNoClear(btnk))
        return false;
    ClearBtnkPressed(btnk);
    return true;
}

bool CJoy::FIsBtnkHeldNoClear(int32_t btnk) const
{
    const int32_t fbtn = MapBtnkToBit(btnk);
    const SPadButtons &btns = m_ppadslot->btns;
    return FHasBtnkGrant(setCapture, btnk) && btns.grfPressed.FIsSet(fbtn) && btns.grfDown.FIsSet(fbtn);
}

void CJoy::ClearBtnkPressed(int32_t btnk)
{
    if (FHasBtnkGrant(setCapture, btnk))
        m_ppadslot->btns.ClearPressed(MapBtnkToBit(btnk));
}

void CJoy::ClearBtnkPressedPeek(int32_t btnk)
{
    if (FHasBtnkGrant(setPeek, btnk))
        m_ppadslot->btns.ClearPressed(MapBtnkToBit(btnk));
}

void CJoy::ClearBtnkReleased(int32_t btnk)
{
    if (FHasBtnkGrant(setCapture, btnk))
        m_ppadslot->btns.ClearReleased(MapBtnkToBit(btnk));
}

void CJoy::ClearBtnkReleasedPeek(int32_t btnk)
{
    if (FHasBtnkGrant(setPeek, btnk))
        m_ppadslot->btns.ClearReleased(MapBtnkToBit(btnk));
}

bool CJoy::FIsBtnkVisible(int32_t btnk) const
{
    return FHasBtnkGrant(setCapture, btnk);
}

bool CJoy::FIsBtnkVisiblePeek(int32_t btnk) const
{
    return FHasBtnkGrant(setPeek, btnk);
}

float CJoy::UFromFbtn(int32_t fbtn) const
{
    if (fbtn == kfbtnL2)
        return m_ppadslot->uL2;
    if (fbtn == kfbtnR2)
        return m_ppadslot->uR2;
    return m_ppadslot->btns.grfDown.FIsSet(fbtn) ? 1.0f : 0.0f;
}

float CJoy::UFromBtnk(int32_t btnk) const
{
    return FHasBtnkGrant(setCapture, btnk) ? UFromFbtn(MapBtnkToBit(btnk)) : 0.0f;
}

float CJoy::UFromBtnkPeek(int32_t btnk) const
{
    return FHasBtnkGrant(setPeek, btnk) ? UFromFbtn(MapBtnkToBit(btnk)) : 0.0f;
}

float CJoy::UFromBtnkHeldNoClear(int32_t btnk) const
{
    const int32_t fbtn = MapBtnkToBit(btnk);
    if (!FHasBtnkGrant(setCapture, btnk) || !m_ppadslot->btns.grfPressed.FIsSet(fbtn))
        return 0.0f;
    return UFromFbtn(fbtn);
}

namespace {

SBtnInfo BtniOf(const int32_t *atick)
{
    SBtnInfo btni;
    for (int i = 0; i < BTNTIMEK_Max; ++i)
        btni.atick[i] = atick[i];
    return btni;
}

} // namespace

SBtnInfo CJoy::BtniFromBtnk(int32_t btnk) const
{
    if (!FHasBtnkGrant(setCapture, btnk))
        return BtniOf(s_atickNever);
    return BtniOf(m_ppadslot->btns.aatick[MapBtnkToBit(btnk)]);
}

SBtnInfo CJoy::BtniFromBtnkPeek(int32_t btnk) const
{
    return BtniOf(BtniPtrFromBtnkPeek(btnk));
}

const int32_t *CJoy::BtniPtrFromBtnkPeek(int32_t btnk) const
{
    if (!FHasBtnkGrant(setPeek, btnk))
        return s_atickNever;
    return m_ppadslot->btns.aatick[MapBtnkToBit(btnk)];
}

bool CJoy::FIsAbscapkVisible(int32_t abscapk) const
{
    if (abscapk < 0 || abscapk >= kcAbscapk || !(setCapture.req.grfAbscapk & (uint64_t{1} << abscapk)))
        return false;
    const int32_t capk = CapkFromAbscapkCurrentLayout(abscapk);
    return capk >= 0 && (setCapture.grfCapkGranted & (1u << capk)) != 0;
}

CJoy *g_pjoyGlobal = nullptr;

namespace {

// The new object with the caller's reference; null when it found no room in its slot's list.
CJoy *PJoyRegistered(CJoy *pjoy)
{
    if (!pjoy)
        return nullptr;
    if (!pjoy->m_fRegistered) {
        delete pjoy;
        return nullptr;
    }
    pjoy->refcount = 1;
    return pjoy;
}

} // namespace

CJoy *PJoyNew(CUserManager *pusermgr, int32_t userId, int32_t priority, const SJoyRequest &req)
{
    if (userId < 0)
        return nullptr;
    return PJoyRegistered(new CJoy(PlayerOfUser(pusermgr, userId), userId, nullptr, priority, req));
}

CJoy *PJoyNewForObject(CUserManager *pusermgr, CBasic *pobj, int32_t priority, const SJoyRequest &req)
{
    if (!pobj)
        return nullptr;
    const CPo *ppo = PPo(pobj);
    return PJoyRegistered(new CJoy(ppo ? PlayerOfUser(pusermgr, ppo->UserId()) : -1, -1, pobj, priority, req));
}

CJoy *PJoyNewWithMaskForObject(CUserManager *pusermgr, CBasic *pobj, int32_t priority, const int32_t *abtnk,
                               int cbtnk, const int32_t *aabscapk, int cabscapk)
{
    return PJoyNewForObject(pusermgr, pobj, priority, BtnkMaskFromList(abtnk, cbtnk, aabscapk, cabscapk));
}

CJoy *PJoyNewWithMask(CUserManager *pusermgr, int32_t userId, int32_t priority, const int32_t *abtnk,
                      int cbtnk, const int32_t *aabscapk, int cabscapk)
{
    return PJoyNew(pusermgr, userId, priority, BtnkMaskFromList(abtnk, cbtnk, aabscapk, cabscapk));
}

CJoy *PJoyNewAll(CUserManager *pusermgr, int32_t userId, int32_t priority)
{
    return PJoyNew(pusermgr, userId, priority, RequestAll());
}

void AddRefJoy(CJoy *pjoy)
{
    if (pjoy)
        ++pjoy->refcount;
}

void ReleaseJoy(CJoy *pjoy)
{
    CBasic *pbasic = pjoy;
    if (pbasic)
        DropObjectRef(&pbasic);
}
