#pragma once

#include "ne/aicombat/personaslot.h"
#include "ne/script/basic.h"
#include "ne/world/worldupdater.h"

#include <cstdint>
#include <vector>

class CCombatManager;

// The combat manager's update interface in the world's update list 0.
class SCombatUpdater final : public SWorldUpdater
{
public:
    int Update() override;
    CBasic *Owner() override;
};

// The world-wide picture of who is fighting: the combat state and its timing. Threats and
// zones come with the characters that raise them; until then the manager has none and only
// cools down. One static instance, g_combatmanager, holding a reference of its own; main
// thread only.
class CCombatManager : public CBasic
{
public:
    static constexpr int32_t kstateReleased = -1;
    static constexpr int32_t kstateCombat = 0;
    static constexpr int32_t kstateCooling = 1;
    static constexpr int32_t kstateCalm = 2;

    CCombatManager();
    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // Nothing when unchanged; else stores it with the time. -1 also drops every threat and
    // zone and forgets the cool-down start; 1 stamps the cool-down start.
    void SetState(int32_t state);
    // World reset: the update joins list 0 (once) and the state becomes calm.
    void Reset();
    // World unload, after SetState(2): the update leaves its list and the state is released.
    void ReleaseAll();
    // Once per run of update list 0.
    void Update();
    // World unload: every persona slot is cleared; the table keeps its size.
    void ClearPersonaSlots();

    SCombatUpdater m_upd;
    int32_t m_state = kstateReleased;
    int32_t m_tickState = -14400;     // game tick of the last state change
    int32_t m_tickCoolStart = -14400; // game tick state 1 was entered
    int32_t m_kindZoneMax = -1;       // highest zone kind of the last build; -1 without a zone
    std::vector<SPersonaSlot> m_apersonaslot;
};

extern CCombatManager g_combatmanager;
