#include "ne/aicombat/combatmgr.h"

#include "ne/core/frameclock.h"
#include "ne/reflect/classrec.h"
#include "ne/world/worldmgr.h"

namespace {

constexpr int32_t kcidCombatManager = 614;
constexpr int32_t kiUpdateList = 0;
constexpr int32_t kdtickCoolDown = 5 * TICKS_PER_SECOND; // calm after more than this
constexpr int32_t kkindZoneCombat = 2;                   // zones of this kind or more mean combat

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

} // namespace

CCombatManager g_combatmanager;

extern const uint32_t g_cbCCombatManager = sizeof(CCombatManager);

int SCombatUpdater::Update()
{
    g_combatmanager.Update();
    return 1;
}

CBasic *SCombatUpdater::Owner()
{
    return &g_combatmanager;
}

CCombatManager::CCombatManager()
{
    refcount = 1;
    m_upd.m_listk = kiUpdateList;
}

const SClassRecord *CCombatManager::PDescriptor() const
{
    return &g_aclassrec[kcidCombatManager];
}

int32_t CCombatManager::ClassId() const
{
    return kcidCombatManager;
}

void CCombatManager::SetState(int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_tickState = TickNow();
    if (state == kstateReleased) {
        m_tickCoolStart = -14400;
        m_kindZoneMax = -1;
    } else if (state == kstateCooling) {
        m_tickCoolStart = m_tickState;
    }
}

void CCombatManager::Reset()
{
    g_worldmgr.AppendToUpdateList(&m_upd);
    SetState(kstateCalm);
}

void CCombatManager::ReleaseAll()
{
    g_worldmgr.RemoveFromUpdateList(&m_upd);
    SetState(kstateReleased);
}

void CCombatManager::ClearPersonaSlots()
{
    for (SPersonaSlot &slot : m_apersonaslot)
        slot = SPersonaSlot();
}

void CCombatManager::Update()
{
    const int32_t tickNow = TickNow();
    if (m_kindZoneMax < kkindZoneCombat) {
        if (m_state == kstateCombat) {
            SetState(kstateCooling);
        } else if (m_state == kstateCooling && tickNow - m_tickState > kdtickCoolDown) {
            m_state = kstateCalm;
            m_tickState = tickNow;
        }
    } else if (m_state != kstateCombat) {
        m_state = kstateCombat;
        m_tickState = tickNow;
    }
    // Without threats there are no zones to build.
    m_kindZoneMax = -1;
}
