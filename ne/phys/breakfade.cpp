#include "ne/phys/breakfade.h"
#include "ne/phys/breaktimer.h"

#include "ne/core/frameclock.h"
#include "ne/environ/particleemitterset.h"
#include "ne/object/so.h"
#include "ne/render/globset.h"
#include "ne/script/basic.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kclkGame = 0;
constexpr int32_t kiStageBreakFade = 0;
constexpr uint32_t kgrfqBreakFade = QUERYF_SelfOrDescendant;

bool FFadable(const CSo *pso)
{
    return pso->m_pModelInstance && !pso->m_pModelInstance->m_fObjectAdded;
}

} // namespace

int32_t TickBreakDue(float dtDelay)
{
    const double tick = std::trunc(double(g_frameclock.m_aclk[kclkGame].m_tick) + double(dtDelay) * 1440.0 + 0.5);
    if (!(tick < double(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    if (tick < double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(tick);
}

CBreakFade::CBreakFade(CSo *pso, int32_t iFirst, int32_t iEnd, float dtDelay)
    : CHandleSlot(kiStageBreakFade), m_iFirst(iFirst), m_iEnd(iEnd), m_dtDelay(dtDelay)
{
    TakeObjectRef(&m_pso, pso);
    std::vector<CSo *> apso;
    if (iFirst < 0) {
        CAry<CLo *> aplo(MEMK_Object);
        g_worldmgr.QueryObjectsByClass(kgrfqBreakFade, kcidSo, pso, pso->m_pspawnOwner, &aplo);
        for (CLo *plo : aplo) {
            if (FIsSo(plo) && plo != pso)
                apso.push_back(static_cast<CSo *>(plo));
        }
    }
    apso.push_back(pso);
    for (CSo *psoFaded : apso) {
        if (FFadable(psoFaded))
            m_apsoFaded.push_back(psoFaded);
    }
    // The slots register their own addresses, so they are filled only once the list is sized.
    for (CBasic *&pbasic : m_apsoFaded) {
        CBasic *pbasicFaded = pbasic;
        pbasic = nullptr;
        TakeObjectRef(&pbasic, pbasicFaded);
    }
    InitWorldTimer(this, TickBreakDue(dtDelay), kclkGame);
    Register();
}

CBreakFade::~CBreakFade()
{
    ResetFaded();
    ReleaseSlot();
    DropObjectRef(&m_pso);
}

float CBreakFade::FlLevel() const
{
    if (!(m_dtDelay > 0))
        return 0;
    const float fl = float(tickDue - g_frameclock.m_aclk[kclkGame].m_tick) / 1440.0f / m_dtDelay;
    return fl < 0 ? 0 : fl > 1 ? 1 : fl;
}

void CBreakFade::Run()
{
    const float fl = FlLevel();
    for (CBasic *pbasic : m_apsoFaded) {
        if (pbasic)
            static_cast<CSo *>(pbasic)->SetPoseLodFromDistance(fl);
    }
}

void CBreakFade::Fire()
{
    CSo *pso = static_cast<CSo *>(m_pso);
    if (!pso)
        return;
    if (m_iFirst < 0) {
        pso->RequestRemove();
    } else {
        for (int32_t iLayer = m_iFirst; iLayer < m_iEnd; ++iLayer)
            pso->StopPoseLayer(iLayer);
    }
    if (!pso->FDestroying())
        ResetFaded();
}

void CBreakFade::ResetFaded()
{
    for (CBasic *&pbasic : m_apsoFaded) {
        if (pbasic)
            static_cast<CSo *>(pbasic)->SetPoseLodFromDistance(1.0f);
        DropObjectRef(&pbasic);
    }
    m_apsoFaded.clear();
}

CParticleMeshFade::~CParticleMeshFade()
{
    DropObjectRef(&m_pso);
}

void CParticleMeshFade::Fire()
{
    CSo *pso = static_cast<CSo *>(m_pso);
    if (pso && pso->m_pParticles)
        pso->m_pParticles->SetEmittersEnabled(m_iFirst, m_iEnd, false);
}
