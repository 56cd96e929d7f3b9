#include "ne/world/po.h"

#include "ne/camera/view.h"
#include "ne/core/identity.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/object/lodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/worldmgr.h"

extern const uint32_t g_cbCPo = sizeof(CPo);
extern const uint32_t g_cbCStunAnimationMap = sizeof(CStunAnimationMap);

void *PvCreateCPo(void *pvArena)
{
    return PvCreateBasic<CPo>(pvArena);
}

void DestroyCPo(void *pv)
{
    DeleteVirtualObject(pv);
}

void *PvCreateCStunAnimationMap(void *pvArena)
{
    return PvCreateBasic<CStunAnimationMap>(pvArena);
}

void DestroyCStunAnimationMap(void *pv)
{
    DeleteVirtualObject(pv);
}

namespace {

// The definition class of the integrated camera mode.
constexpr int32_t kcidCmIntegratedData = 924;

template <class T> void SetWeak(T **pp, T *p)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(pp), reinterpret_cast<CBasic *>(p));
}

CIdTable &UserTable()
{
    return g_gametextlanguage.m_idtable;
}

} // namespace

CPo *PPo(CBasic *pobj)
{
    return pobj && FClassIdIsA(pobj->ClassId(), kcidPo) ? static_cast<CPo *>(pobj) : nullptr;
}

CPo::~CPo()
{
    SetWeak(&m_pviewOverride, static_cast<CView *>(nullptr));
    SetWeak(&m_ploCmIntegrated, static_cast<CLo *>(nullptr));
    DetachJoys();
    m_arypjoy.Free();
    if (m_userid != -1 && UserTable().PFind(m_userid) == this)
        UserTable().SetObject(m_userid, nullptr);
}

void CPo::DetachJoys()
{
    for (int i = m_arypjoy.C() - 1; i >= 0; --i) {
        CJoy *pjoy = m_arypjoy[i];
        pjoy->SetViewObject(nullptr);
        CJoy::SetPlayer(&g_usermgr, pjoy, -1);
        ReleaseJoy(pjoy);
    }
    m_arypjoy.m_c = 0;
}

void CPo::Despawn()
{
    DetachJoys();
    SetWeak(&m_pviewOverride, static_cast<CView *>(nullptr));
    if (m_userid != -1)
        UserTable().SetObject(m_userid, nullptr);
    m_userid = -1;
    CSo::Despawn();
}

void CPo::SetUserId(int32_t id)
{
    if (id == m_userid)
        return;
    if (id != -1) {
        if (CPo *ppoHolder = PPo(UserTable().PFind(id)); ppoHolder && ppoHolder != this)
            ppoHolder->SetUserId(-1);
    }
    if (m_userid != -1)
        UserTable().SetObject(m_userid, nullptr);
    m_userid = id;
    if (id != -1)
        UserTable().SetObject(id, this);
}

void CPo::SetViewOverride(CView *pview)
{
    SetWeak(&m_pviewOverride, pview);
}

CView *CPo::PView() const
{
    return m_pviewOverride ? m_pviewOverride : g_worldmgr.PCurrentView();
}

void CPo::SetIntegratedCamera(CLo *plo)
{
    SetWeak(&m_ploCmIntegrated, plo);
}

CLo *CPo::PIntegratedCamera()
{
    if (m_ploCmIntegrated)
        return m_ploCmIntegrated;
    auto *pdata = static_cast<SLoData *>(PvCreateClassInstance(kcidCmIntegratedData, nullptr));
    if (!pdata)
        return nullptr;
    SLoData::AddRef(pdata);
    CLo *plo = PLoSpawn(pdata, nullptr, nullptr, 0);
    if (plo)
        plo->CompleteSpawn(pdata);
    SetIntegratedCamera(plo);
    SLoData::Release(pdata);
    return m_ploCmIntegrated;
}

CJoy *CPo::PJoyNewWithMask(int32_t priority, const int32_t *abtnk, int cbtnk, const int32_t *aabscapk,
                           int cabscapk)
{
    CJoy *pjoy = ::PJoyNewWithMask(&g_usermgr, m_userid, priority, abtnk, cbtnk, aabscapk, cabscapk);
    if (!pjoy)
        return nullptr;
    pjoy->SetViewObject(this);
    AddRefJoy(pjoy);
    m_arypjoy.Append(pjoy);
    return pjoy;
}
