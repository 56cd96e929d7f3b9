#include "ne/anim/animation.h"
#include "ne/anim/clipevent.h"
#include "ne/environ/fill.h"
#include "ne/phys/joltmanager.h"
#include "ne/phys/shockwaveeffect.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

// An animated object and a target that share one spawn node.
struct SClipEventFixture : SProxyWorldFixture
{
    SClipEventFixture()
    {
        CProxyFile *pnode = PNode(0x51, nullptr);
        m_pso = static_cast<CSo *>(PSpawn(kcidSoData, 0xa0, nullptr, pnode));
        m_panim = static_cast<CAnimation *>(PSpawn(kcidAnimationData, 0xa1, m_pso, pnode));
        m_ptarget = PSpawn(kcidSoData, 0x7a, nullptr, pnode);
        m_pnode = pnode;
    }
    ~SClipEventFixture() override { g_worldmgr.m_joltmanager.Clear(); }

    SAnimEvent Event(int32_t type, int32_t cname = 0)
    {
        SAnimEvent event = {};
        event.type = type;
        event.anameTarget = &m_nameTarget;
        event.cnameTarget = cname;
        return event;
    }

    CSo *m_pso = nullptr;
    CAnimation *m_panim = nullptr;
    CLo *m_ptarget = nullptr;
    CProxyFile *m_pnode = nullptr;
    uint64_t m_nameTarget = 0x7a;
};

} // namespace

TEST_F(SClipEventFixture, AddAndRemoveEventsSwapMeaningsBackward)
{
    struct SCase
    {
        int32_t type;
        int32_t direction;
        bool fAddedAfter;
    };
    const SCase acase[] = {
        {ANIMEVK_RemoveTarget, kdirAnimEventForward, false},
        {ANIMEVK_AddTarget, kdirAnimEventForward, true},
        {ANIMEVK_AddTarget, kdirAnimEventBackward, false},
        {ANIMEVK_RemoveTarget, kdirAnimEventBackward, true},
        {ANIMEVK_RemoveTarget, kdirAnimEventEnterExit, false},
    };
    ASSERT_TRUE(m_ptarget->FAdded());
    for (const SCase &cs : acase) {
        m_panim->DispatchEvents(cs.direction, Event(cs.type, 1), 1);
        EXPECT_EQ(m_ptarget->FAdded(), cs.fAddedAfter) << cs.type << " " << cs.direction;
    }
    // A name nothing answers to does nothing.
    m_nameTarget = 0xdead;
    m_panim->DispatchEvents(kdirAnimEventForward, Event(ANIMEVK_AddTarget, 1), 1);
    EXPECT_FALSE(m_ptarget->FAdded());
}

TEST_F(SClipEventFixture, ALoopingJoltStartsOnceUntilItIsStopped)
{
    const SAnimJoltEvent jolt = {0, 1.0f, 2.0f, 0, 0, 0, 10.0f, 20.0f};
    SAnimEvent event = Event(ANIMEVK_JoltLooping);
    event.payload = reinterpret_cast<uintptr_t>(&jolt);
    m_panim->DispatchEvents(kdirAnimEventForward, event, 1);
    const int32_t id = m_panim->m_idJolt;
    EXPECT_NE(id, -1);
    m_panim->DispatchEvents(kdirAnimEventForward, event, 1);
    EXPECT_EQ(m_panim->m_idJolt, id);
    EXPECT_EQ(g_worldmgr.m_joltmanager.CJolts(), 1);

    m_panim->DispatchEvents(kdirAnimEventForward, Event(ANIMEVK_StopJolt), 1);
    EXPECT_EQ(m_panim->m_idJolt, -1);
    event.type = ANIMEVK_Jolt;
    m_panim->DispatchEvents(kdirAnimEventBackward, event, 1);
    EXPECT_EQ(g_worldmgr.m_joltmanager.CJolts(), 2);
    EXPECT_EQ(m_panim->m_idJolt, -1);
}

TEST_F(SClipEventFixture, TriggerEventsFireShockwavesAndActivateFillsGoingForwardOnly)
{
    constexpr int32_t kcidFillData = 715;
    constexpr int32_t kcidShockwaveEffectData = 967;
    auto *pfill = static_cast<CFill *>(PSpawn(kcidFillData, 0x7b, nullptr, m_pnode));
    auto *peffect = static_cast<CShockwaveEffect *>(PSpawn(kcidShockwaveEffectData, 0x7c, nullptr, m_pnode));
    peffect->m_params.fUnspawnSource = false;
    ASSERT_EQ(pfill->ClassId(), kcidFill);

    m_nameTarget = 0x7b;
    m_panim->DispatchEvents(kdirAnimEventBackward, Event(ANIMEVK_TriggerTarget, 1), 1);
    EXPECT_FALSE(pfill->FIsActive());
    m_panim->DispatchEvents(kdirAnimEventForward, Event(ANIMEVK_TriggerTarget, 1), 1);
    EXPECT_TRUE(pfill->FIsActive());
    pfill->Deactivate();

    m_nameTarget = 0x7c;
    m_panim->DispatchEvents(kdirAnimEventEnterExit, Event(ANIMEVK_TriggerTarget, 1), 0);
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CShockwaves(), 1);
    g_worldmgr.m_shockwavemgr.Clear();
}
