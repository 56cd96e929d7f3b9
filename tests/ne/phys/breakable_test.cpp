#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/frameclock.h"
#include "ne/damage/damageinfo.h"
#include "ne/environ/particleemitterset.h"
#include "ne/environ/particlesystemdata.h"
#include "ne/environ/particlesystemnew.h"
#include "ne/file/texman.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/anim/animation.h"
#include "ne/anim/clipevent.h"
#include "ne/object/killvolume.h"
#include "ne/object/ownerchainhash.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/phys/breakable.h"
#include "ne/phys/breakfragment.h"
#include "ne/phys/physshape.h"
#include "ne/phys/shockwaveeffect.h"
#include "ne/camera/view.h"
#include "ne/world/worldmgr.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaksnapcomp.h"
#include "ne/phys/breaktable.h"
#include "ne/profile/playerprofile.h"
#include "ne/render/globset.h"
#include "ne/script/signallistener.h"
#include "ne/world/worldtimer.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr uint64_t khashA = 0xA1, khashB = 0xB2, khashC = 0xC3;
constexpr uint64_t khashKey1 = 0x1001, khashKey2 = 0x1002;
constexpr uint64_t khashStateReset = 0x4d320e6d364aaf64;
constexpr uint64_t khashStateFinal = 0xb6f9e4e5cd8b1b48;
constexpr int32_t kcidBreakableData = 744;

SBreakCommand Command(int32_t brkck, int32_t m, int32_t s = 0, uint64_t n = ~0ull)
{
    SBreakCommand cmd = {};
    cmd.m_brkck = brkck;
    std::memcpy(cmd.m_abM, &m, 4);
    std::memcpy(cmd.m_abM + 4, &s, 4);
    std::memcpy(cmd.m_abN, &n, 8);
    return cmd;
}

class CSignal42Log : public CSignalListener
{
public:
    CSignal42Log() { Subscribe(ksignalBreakableDemolished); }
    void OnSignal(int32_t n, CSignalArgs *) override { an.push_back(n); }
    std::vector<int32_t> an;
};

// A breakable solid object under a proxy node of one spawn set. Its table, built in memory as a
// pack would hold it:
// - part A (0): three states; leaving state i hides glob i; state 0 holds key 1, states 1 and 2
//   key 2; pivot at the origin; node 0.
// - part B (1): two states; leaving state 0 hides glob 10; pivot (35, 0, 0); persistent,
//   number 7.
// - part C (2): excluded; one state.
// - node 0 holds parts A and B, speed factor 0.01 and base delay 0.5 s, and links to itself.
struct SBreakFixture : SProxyWorldFixture
{
    SBreakFixture()
    {
        m_tickSaved = g_frameclock.m_aclk[0].m_tick;
        m_modeSaved = g_gamestate.m_dataLive.m_modeStory.m_aidDemolished;
        for (int i = 0; i < 3; ++i)
            m_acmdA[i] = Command(BRKCK_RemoveGeom, i, i + 1);
        m_acmdB[0] = Command(BRKCK_RemoveGeom, 10, 11);
        for (int i = 0; i < 3; ++i)
            m_astateA[i] = {0x500u + uint64_t(i), i == 0 ? &khashKey1 : &khashKey2, 1, 0, -1.0f, 0, &m_acmdA[i], 1, 0};
        m_astateB[0] = {0x600, nullptr, 0, 0, -1.0f, 0, m_acmdB, 1, 0};
        m_astateB[1] = {0x601, nullptr, 0, 0, -1.0f, 0, nullptr, 0, 0};
        m_astateC[0] = {0x700, nullptr, 0, 0, -1.0f, 0, nullptr, 0, 0};
        m_apart[0] = {khashA, 0, 0, m_astateA, 3, 0, {0, 0, 0}, 0, 0, 0, 0, {}};
        m_apart[1] = {khashB, 7, 0, m_astateB, 2, 0, {35, 0, 0}, 0, 0, 0, 1, {}};
        m_apart[2] = {khashC, 0, 0, m_astateC, 1, 0, {0, 0, 0}, -1, 1, 0, 0, {}};
        m_anode[0] = {m_aiNodePart, 2, 0, nullptr, 0, 0, m_aiNodeLinked, 1, 0, 0.01f, 0.5f};
        m_table = {m_apart, 3, 0, m_anode, 1, 0, nullptr, 0, 0};
        m_pproxy = PNode(0x51, nullptr);
    }
    ~SBreakFixture() override
    {
        DestroyAll();
        g_worldmgr.CancelAllTimers();
        g_frameclock.m_aclk[0].m_tick = m_tickSaved;
        g_gamestate.m_dataLive.m_modeStory.m_aidDemolished = m_modeSaved;
    }

    CSo *PSpawnBreakable(const SBreakTable *ptable, int32_t cidData = kcidSoData, uint64_t nameid = 0x52)
    {
        SSoData *pdata = static_cast<SSoData *>(PvCreateClassInstance(cidData, nullptr));
        pdata->m_nameid = nameid;
        pdata->m_pglobsetdef = &m_globsetdef;
        pdata->m_pbreaktable = ptable;
        // The emitter component only passes its definition through: any address does.
        pdata->m_pparticledef = reinterpret_cast<const SParticleSetDef *>(&m_bParticleDef);
        CLo *plo = PLoSpawnComplete(pdata, m_pproxy, nullptr, nullptr);
        m_aploTop.push_back(plo);
        return static_cast<CSo *>(plo);
    }

    static bool FHidden(const CSo *pso, int iGlob) { return pso->m_pModelInstance->FIsGlobHidden(iGlob); }
    static int32_t State(const CSo *pso, int32_t iPart) { return pso->m_pBreakInstance->m_aentry[iPart].m_iState; }

    void AdvanceClock(int32_t dtick)
    {
        g_frameclock.m_aclk[0].m_tick += dtick;
        FireDueWorldTimers(&g_worldmgr);
    }

    SBreakCommand m_acmdA[3];
    SBreakCommand m_acmdB[1];
    SBreakPartState m_astateA[3];
    SBreakPartState m_astateB[2];
    SBreakPartState m_astateC[1];
    SBreakPart m_apart[3];
    int32_t m_aiNodePart[2] = {0, 1};
    int32_t m_aiNodeLinked[1] = {0};
    SBreakNode m_anode[1];
    SBreakTable m_table;
    CProxyFile *m_pproxy = nullptr;
    STexmanPartGroup m_groupStream = {};
    STexmanStreamDesc m_streamdesc = {1, &m_groupStream, nullptr, 1};
    SGlobSetDef m_globsetdef = {0, 0, &m_streamdesc};
    int32_t m_tickSaved = 0;
    std::vector<int32_t> m_modeSaved;
    char m_bParticleDef = 0;
};

} // namespace

// Break tables and instances

TEST_F(SBreakFixture, InstanceQueriesFollowTheParts)
{
    CSo *psoPlain = PSpawnBreakable(nullptr);
    EXPECT_EQ(psoPlain->m_pBreakInstance, nullptr);
    EXPECT_TRUE(psoPlain->FIsBreakSilent());
    EXPECT_FALSE(psoPlain->FIsDemolished());
    EXPECT_FALSE(psoPlain->FHasBreakPart(khashA));

    CSo *pso = PSpawnBreakable(&m_table);
    ASSERT_NE(pso->m_pBreakInstance, nullptr);
    EXPECT_FALSE(pso->FIsBreakSilent());
    EXPECT_TRUE(pso->FHasBreakPart(khashC));
    EXPECT_FALSE(pso->FHasBreakPart(0x99));
    EXPECT_EQ(pso->m_pBreakInstance->m_afNodeBroken.size(), 1u);
    // Only the persistent part has an id: number x 611957 + owner-chain hash x 31.
    EXPECT_EQ(pso->m_pBreakInstance->m_aentry[0].m_idPersist, 0);
    EXPECT_EQ(pso->m_pBreakInstance->m_aentry[1].m_idPersist, HashOwnerChainWithCount(7, pso));
    EXPECT_EQ(uint32_t(HashOwnerChainWithCount(7, pso)),
              7u * 611957u + (uint32_t(0x52) * 611957u * 31u + uint32_t(0x51) * 611957u) * 31u);

    // A locked part that is not final counts as broken; the excluded part never counts.
    pso->CancelSequence(khashA);
    EXPECT_TRUE(pso->FIsBreakPartBroken(khashA));
    EXPECT_TRUE(pso->FIsAnyBreakPartBroken());
    EXPECT_FALSE(pso->FIsDemolished());
    pso->m_pBreakInstance->m_aentry[1].m_fLocked = 1;
    EXPECT_TRUE(pso->FIsDemolished());
    EXPECT_FALSE(pso->FIsBreakPartBroken(khashC));

    // A table whose parts are all excluded is never demolished.
    SBreakPart apartExcluded[1] = {m_apart[2]};
    SBreakTable tableExcluded = {apartExcluded, 1, 0, nullptr, 0, 0, nullptr, 0, 0};
    CSo *psoExcluded = PSpawnBreakable(&tableExcluded);
    psoExcluded->DemolishBreakPart(0, nullptr, 0);
    EXPECT_EQ(State(psoExcluded, 0), 1);
    EXPECT_FALSE(psoExcluded->FIsDemolished());
    EXPECT_FALSE(psoExcluded->FIsAnyBreakPartBroken());
}

TEST_F(SBreakFixture, DamagedTablesAreRefusedWholeWithoutACrash)
{
    int32_t aiBad[1] = {9};
    SBreakCommand cmdBad = Command(BRKCK_DemolishSequence, 5);
    SBreakCommand cmdKind = Command(41, 0);
    const struct
    {
        const char *pszCase;
        void (*pfnDamage)(SBreakFixture *, int32_t *, SBreakCommand *, SBreakCommand *);
    } acase[] = {
        {"negative part count", [](SBreakFixture *p, int32_t *, SBreakCommand *, SBreakCommand *) { p->m_table.m_cpart = -1; }},
        {"huge part count", [](SBreakFixture *p, int32_t *, SBreakCommand *, SBreakCommand *) { p->m_table.m_cpart = 1 << 30; }},
        {"counted parts without an array",
         [](SBreakFixture *p, int32_t *, SBreakCommand *, SBreakCommand *) { p->m_table.m_apart = nullptr; }},
        {"states without an array",
         [](SBreakFixture *p, int32_t *, SBreakCommand *, SBreakCommand *) { p->m_apart[1].m_astate = nullptr; }},
        {"part names a node outside the graph",
         [](SBreakFixture *p, int32_t *, SBreakCommand *, SBreakCommand *) { p->m_apart[0].m_iNode = 4; }},
        {"node names a part outside the table",
         [](SBreakFixture *p, int32_t *ai, SBreakCommand *, SBreakCommand *) { p->m_anode[0].m_aiPart = ai; p->m_anode[0].m_ciPart = 1; }},
        {"node links a node outside the graph",
         [](SBreakFixture *p, int32_t *ai, SBreakCommand *, SBreakCommand *) { p->m_anode[0].m_aiLinked = ai; }},
        {"command names a part outside the table",
         [](SBreakFixture *p, int32_t *, SBreakCommand *pcmd, SBreakCommand *) { p->m_astateB[0].m_acmd = pcmd; }},
        {"unknown command kind",
         [](SBreakFixture *p, int32_t *, SBreakCommand *, SBreakCommand *pcmd) { p->m_astateB[0].m_acmd = pcmd; }},
        {"negative key count",
         [](SBreakFixture *p, int32_t *, SBreakCommand *, SBreakCommand *) { p->m_astateA[1].m_chashKey = -3; }},
    };
    for (const auto &c : acase) {
        SBreakFixture *pfix = this;
        const SBreakTable tableSaved = m_table;
        SBreakPart apartSaved[3];
        std::copy(m_apart, m_apart + 3, apartSaved);
        const SBreakNode nodeSaved = m_anode[0];
        SBreakPartState astateA[3], astateB[2];
        std::copy(m_astateA, m_astateA + 3, astateA);
        std::copy(m_astateB, m_astateB + 2, astateB);
        c.pfnDamage(pfix, aiBad, &cmdBad, &cmdKind);
        EXPECT_FALSE(FBreakTableValid(&m_table)) << c.pszCase;
        CSo *pso = PSpawnBreakable(&m_table);
        EXPECT_EQ(pso->m_pBreakInstance, nullptr) << c.pszCase;
        pso->TriggerBreakEvent(~0ull, nullptr, 0, 0);
        EXPECT_FALSE(pso->FIsDemolished()) << c.pszCase;
        m_table = tableSaved;
        std::copy(apartSaved, apartSaved + 3, m_apart);
        m_anode[0] = nodeSaved;
        std::copy(astateA, astateA + 3, m_astateA);
        std::copy(astateB, astateB + 2, m_astateB);
    }
    EXPECT_TRUE(FBreakTableValid(&m_table));
}

TEST_F(SBreakFixture, PersistentPartsAreRememberedRestoredSilentlyAndForgotten)
{
    CSo *pso = PSpawnBreakable(&m_table);
    const int32_t id = pso->m_pBreakInstance->m_aentry[1].m_idPersist;
    pso->DemolishBreakPart(1, nullptr, 0);
    EXPECT_TRUE(g_gamestate.FHasDemolishedId(id));

    // A new object of the same place restores the part to its final state, running its commands
    // silently.
    std::erase(m_aploTop, pso);
    CLo::Destroy(pso);
    g_worldmgr.ReleaseDestroyedObjects();
    CSo *psoAgain = PSpawnBreakable(&m_table);
    EXPECT_EQ(State(psoAgain, 1), 2);
    EXPECT_TRUE(FHidden(psoAgain, 10)) << "geometry changes as in a normal break";
    EXPECT_EQ(State(psoAgain, 0), 0);
    EXPECT_FALSE(psoAgain->FIsBreakSilent()) << "the restore's context is popped";

    psoAgain->ForgetPersistentBreaks(khashB);
    EXPECT_FALSE(g_gamestate.FHasDemolishedId(id));
    EXPECT_EQ(psoAgain->m_pBreakInstance->m_aentry[1].m_fCleared, 1);
}

TEST_F(SBreakFixture, MembersAreSolidObjectsOfTheOwner)
{
    CSo *pso = PSpawnBreakable(&m_table);
    CLo *ploPlain = PSpawn(kcidLoData, 0x60);
    CSo *psoMember = PSpawnBreakable(nullptr, kcidSoData, 0x61);
    m_pspawnset->m_aplo.Append(ploPlain);
    m_pspawnset->m_aplo.Append(psoMember);
    EXPECT_EQ(pso->PBreakMember(-1), pso);
    EXPECT_EQ(pso->PBreakMember(0), nullptr) << "not a solid object";
    EXPECT_EQ(pso->PBreakMember(1), psoMember);
    EXPECT_EQ(pso->PBreakMember(2), nullptr);
}

// Sequences

TEST_F(SBreakFixture, AdvancingRunsEachLeftStatesCommandsInOrder)
{
    CSo *pso = PSpawnBreakable(&m_table);
    m_anode[0].m_ciPart = 0; // no timers from the graph here
    pso->AdvanceBreakPartTo(0, 3, nullptr, 0);
    EXPECT_EQ(State(pso, 0), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FHidden(pso, i)) << i;

    // Key 1 opens state 0 only: exactly one state.
    CSo *psoKeyed = PSpawnBreakable(&m_table);
    psoKeyed->AdvanceBreakPartTo(0, 3, &khashKey1, 1);
    EXPECT_EQ(State(psoKeyed, 0), 1);
    EXPECT_FALSE(FHidden(psoKeyed, 1));

    // Named states: reset changes nothing, final demolishes, an unknown name does nothing.
    const struct
    {
        uint64_t hashState;
        int32_t iState;
    } acase[] = {{khashStateReset, 0}, {0x9999, 0}, {0x501, 1}, {khashStateFinal, 3}};
    for (const auto &c : acase) {
        CSo *psoNamed = PSpawnBreakable(&m_table);
        psoNamed->BreakPartToNamedState(0, c.hashState);
        EXPECT_EQ(State(psoNamed, 0), c.iState) << std::hex << c.hashState;
    }
}

TEST_F(SBreakFixture, ACommandThatMovesItsOwnPartEndsTheOuterLoop)
{
    // Leaving state 0 of A demolishes A itself, and then hides glob 5.
    SBreakCommand acmd[2] = {Command(BRKCK_DemolishSequence, 0), Command(BRKCK_RemoveGeom, 5, 6)};
    m_astateA[0].m_acmd = acmd;
    m_astateA[0].m_ccmd = 2;
    m_anode[0].m_ciPart = 0;
    CSo *pso = PSpawnBreakable(&m_table);
    pso->AdvanceBreakPartTo(0, 1, nullptr, 0);
    // The inner demolition ran states 1 and 2 as well, since state 0 was already being left.
    EXPECT_EQ(State(pso, 0), 3);
    EXPECT_TRUE(FHidden(pso, 1));
    EXPECT_TRUE(FHidden(pso, 5)) << "the rest of the list still runs";
}

TEST_F(SBreakFixture, AutoAdvanceFiresAfterItsDelayUnlessTheSequenceIsCancelled)
{
    m_astateA[1].m_dtAdvance = 1.0f;
    m_anode[0].m_ciPart = 0;
    CSo *pso = PSpawnBreakable(&m_table);
    CSo *psoCancelled = PSpawnBreakable(&m_table);
    pso->AdvanceBreakPart(0, nullptr, 0);
    psoCancelled->AdvanceBreakPart(0, nullptr, 0);
    psoCancelled->CancelSequence(khashA);
    AdvanceClock(1439);
    EXPECT_EQ(State(pso, 0), 1);
    AdvanceClock(1);
    EXPECT_EQ(State(pso, 0), 2);
    EXPECT_EQ(State(psoCancelled, 0), 1);
}

TEST_F(SBreakFixture, FadingRemovalsEndAsTheirImmediateFormsAfterTheirDelay)
{
    const float dtFade = 0.5f;
    uint64_t qwDelay = 0;
    std::memcpy(&qwDelay, &dtFade, sizeof(dtFade));
    const struct
    {
        int32_t brkck;
        bool fSilent;
    } acase[] = {{BRKCK_RemoveGeomFade, false},
                 {BRKCK_RemoveGeomFade, true},
                 {BRKCK_RemoveParticleMeshesFade, false},
                 {BRKCK_RemoveParticleMeshesFade, true}};
    m_anode[0].m_ciPart = 0;
    for (const auto &c : acase) {
        SBreakCommand cmd = Command(c.brkck, 3, 5, qwDelay);
        m_astateA[0].m_acmd = &cmd;
        CSo *pso = PSpawnBreakable(&m_table);
        const auto fRemoved = [pso, &c](int i) {
            return c.brkck == BRKCK_RemoveGeomFade ? FHidden(pso, i) : !pso->m_pParticles->FIsEmitterEnabled(i);
        };
        SBreakContext ctx;
        pso->PushBreakContext(&ctx, c.fSilent, nullptr, nullptr);
        pso->AdvanceBreakPart(0, nullptr, 0);
        SBreakContext::Pop(&ctx);
        EXPECT_EQ(fRemoved(3) && fRemoved(4), c.fSilent) << c.brkck << " silent " << c.fSilent;
        AdvanceClock(720);
        EXPECT_TRUE(fRemoved(3) && fRemoved(4)) << c.brkck;
        EXPECT_FALSE(fRemoved(2) || fRemoved(5)) << c.brkck;
    }
}

TEST_F(SBreakFixture, CommandsActOnTheirTargets)
{
    // Owner member 0 is a breakable whose parts A and B have no commands, member 1 a plain solid
    // object attached to the breaker.
    m_anode[0].m_ciPart = 0;
    SBreakPartState astateQuiet[3] = {{0x500, nullptr, 0, 0, -1.0f, 0, nullptr, 0, 0},
                                      {0x501, nullptr, 0, 0, -1.0f, 0, nullptr, 0, 0},
                                      {0x502, nullptr, 0, 0, -1.0f, 0, nullptr, 0, 0}};
    SBreakPart apartMember[2] = {m_apart[0], m_apart[1]};
    for (SBreakPart &part : apartMember) {
        part.m_astate = astateQuiet;
        part.m_iNode = -1;
    }
    SBreakTable tableMember = {apartMember, 2, 0, nullptr, 0, 0, nullptr, 0, 0};
    CSo *psoMember = PSpawnBreakable(&tableMember, kcidSoData, 0x61);
    m_pspawnset->m_aplo.Append(psoMember);
    int32_t aiRandom[1] = {1};
    SBreakCommand acmdNamed[2] = {Command(BRKCK_SeekBreakable, 0), Command(BRKCK_DemolishRandomSequence, 0)};
    std::memcpy(acmdNamed[0].m_abN, &khashA, 8);
    std::memcpy(acmdNamed[0].m_abP, &khashStateFinal, 8);
    const int32_t *pai = aiRandom;
    std::memcpy(acmdNamed[1].m_abN, &pai, 8);
    const struct
    {
        const char *pszCase;
        SBreakCommand cmd;
        void (*pfnCheck)(CSo *pso, CSo *psoMember, CSo *psoChild);
    } acase[] = {
        {"remove a member", Command(BRKCK_RemoveObject, 1),
         [](CSo *, CSo *, CSo *psoChild) { EXPECT_TRUE(psoChild->FRemoved()); }},
        {"add a member", Command(BRKCK_AddObject, 1),
         [](CSo *, CSo *, CSo *psoChild) {
             EXPECT_FALSE(psoChild->FRemoved());
             EXPECT_TRUE(psoChild->m_soFlags & kfSoAddedByBreak);
         }},
        {"detach a member", Command(BRKCK_DetachObject, 1),
         [](CSo *, CSo *, CSo *psoChild) {
             EXPECT_EQ(psoChild->m_pParent, nullptr);
             EXPECT_EQ(psoChild->m_physSet.m_level, 2);
             EXPECT_TRUE(psoChild->m_soFlags & kfSoAddedByBreak);
         }},
        {"demolish a member breakable", Command(BRKCK_DemolishObject, 0),
         [](CSo *, CSo *psoMember, CSo *) {
             EXPECT_EQ(State(psoMember, 0), 1);
             EXPECT_EQ(State(psoMember, 1), 1);
         }},
        {"seek a member's named state", acmdNamed[0],
         [](CSo *, CSo *psoMember, CSo *) { EXPECT_EQ(State(psoMember, 0), 3); }},
        {"demolish one of a list and lock the rest", acmdNamed[1],
         [](CSo *pso, CSo *, CSo *) {
             EXPECT_EQ(State(pso, 1), 2);
             EXPECT_EQ(pso->m_pBreakInstance->m_aentry[0].m_fLocked, 1);
             EXPECT_EQ(pso->m_pBreakInstance->m_aentry[2].m_fLocked, 1);
             EXPECT_EQ(pso->m_pBreakInstance->m_aentry[1].m_fLocked, 0);
         }},
        {"groups and break events change only the state",
         Command(BRKCK_RemoveGroup, 0, 40),
         [](CSo *pso, CSo *, CSo *) {
             EXPECT_EQ(State(pso, 0), 1);
             EXPECT_FALSE(FHidden(pso, 0));
         }},
    };
    for (const auto &c : acase) {
        m_astateA[0].m_acmd = &c.cmd;
        CSo *pso = PSpawnBreakable(&m_table);
        CSo *psoChild = PSpawnBreakable(nullptr, kcidSoData, 0x62);
        std::erase(m_aploTop, psoChild);
        psoChild->AttachTo(pso, -1, 0);
        if (c.cmd.m_brkck == BRKCK_AddObject)
            psoChild->RequestRemove();
        while (m_pspawnset->m_aplo.C() > 1)
            m_pspawnset->m_aplo.RemoveAt(m_pspawnset->m_aplo.C() - 1);
        m_pspawnset->m_aplo.Append(psoChild);
        std::fill(psoMember->m_pBreakInstance->m_aentry.begin(), psoMember->m_pBreakInstance->m_aentry.end(),
                  SBreakPartEntry{});
        SCOPED_TRACE(c.pszCase);
        pso->AdvanceBreakPart(0, nullptr, 0);
        c.pfnCheck(pso, psoMember, psoChild);
        if (!psoChild->m_pParent)
            m_aploTop.push_back(psoChild);
    }
}

// Graphs

TEST_F(SBreakFixture, ANodeDemolishesItsPartsByDistanceAndBreaksOnce)
{
    CSo *pso = PSpawnBreakable(&m_table);
    pso->BreakNode(0, {0, 0, 0, 1});
    EXPECT_EQ(pso->m_pBreakInstance->m_afNodeBroken[0], 1);
    // Parts at 0 and 35 with speed 0.01 x 3500: 0.5 s and 1.5 s.
    AdvanceClock(719);
    EXPECT_EQ(State(pso, 0), 0);
    AdvanceClock(1);
    EXPECT_EQ(State(pso, 0), 3);
    EXPECT_EQ(State(pso, 1), 0);
    AdvanceClock(1439);
    EXPECT_EQ(State(pso, 1), 0);
    AdvanceClock(1);
    EXPECT_EQ(State(pso, 1), 2);
    EXPECT_TRUE(pso->FIsDemolished());
}

TEST_F(SBreakFixture, ADemolishedChildBreaksItsParentsNodeAndFiresSignal42)
{
    // The parent's node 0 also lists owner member 0, the child breakable.
    int32_t aiMember[1] = {0};
    m_anode[0].m_aiMember = aiMember;
    m_anode[0].m_ciMember = 1;
    SBreakPart apartChild[1] = {m_apart[2]};
    apartChild[0].m_fExcluded = 0;
    SBreakTable tableChild = {apartChild, 1, 0, nullptr, 0, 0, nullptr, 0, 0};
    CSo *psoChild = PSpawnBreakable(&tableChild, kcidBreakableData, 0x70);
    m_pspawnset->m_aplo.Append(psoChild);
    ASSERT_EQ(psoChild->ClassId(), kcidBreakable);
    CSo *psoParent = PSpawnBreakable(&m_table);
    EXPECT_EQ(static_cast<CBreakable *>(psoChild)->m_pParentBreakable, psoParent);
    EXPECT_EQ(static_cast<CBreakable *>(psoChild)->m_iParentNode, 0);

    CSignal42Log log;
    psoChild->DemolishBreakPart(0, nullptr, 0);
    EXPECT_EQ(log.an.size(), 1u);
    EXPECT_EQ(psoParent->m_pBreakInstance->m_afNodeBroken[0], 1);
    AdvanceClock(1440 * 2);
    EXPECT_TRUE(psoParent->FIsDemolished());
}

// Events and damage

TEST_F(SBreakFixture, BreakEventsGoThroughTheDamageResult)
{
    m_anode[0].m_ciPart = 0;
    CSo *pso = PSpawnBreakable(&m_table);
    pso->TriggerBreakEvent(~0ull, nullptr, 0, 0);
    EXPECT_EQ(State(pso, 0), 1);
    EXPECT_EQ(State(pso, 1), 1);
    EXPECT_EQ(State(pso, 2), 0) << "excluded";

    // A key no current state holds leaves the parts as they are.
    pso->TriggerBreakEvent(khashA, &khashKey1, 1, 0);
    EXPECT_EQ(State(pso, 0), 1);
    pso->TriggerBreakEvent(khashA, &khashKey2, 1, 0);
    EXPECT_EQ(State(pso, 0), 2);

    pso->BreakToNamedState(khashA, ~0ull, 0);
    EXPECT_EQ(State(pso, 0), 2);
    pso->BreakToNamedState(khashA, khashStateFinal, 0);
    EXPECT_EQ(State(pso, 0), 3);
    pso->TriggerBreakEventSecondary(khashC, nullptr, 0, 0);
    EXPECT_EQ(State(pso, 2), 1);

    // A result naming an instigator makes it the damage owner; break events name none.
    CSo *psoAttacker = PSpawnBreakable(nullptr, kcidSoData, 0x80);
    CDamageResult *presult = CDamageResult::PNew(pso);
    presult->SetInstigator(psoAttacker);
    CDamageResult::BreakPartsSet(presult, {1}, 0);
    CDamageResult::Dispatch(presult);
    presult->Release();
    EXPECT_EQ(pso->PBreakableDamageOwner(), psoAttacker);
    pso->TriggerBreakEvent(khashA, nullptr, 0, 0);
    EXPECT_EQ(pso->PBreakableDamageOwner(), nullptr);
}

TEST_F(SBreakFixture, AKillVolumeBreaksABreakableBeforeRemovingIt)
{
    constexpr int32_t kcidBreakableData = 744;
    m_anode[0].m_ciPart = 0;
    CSo *pso = PSpawnBreakable(&m_table, kcidBreakableData);
    ASSERT_EQ(pso->ClassId(), 34);
    PKillObject(pso, nullptr);
    EXPECT_EQ(State(pso, 0), 1);
    EXPECT_EQ(State(pso, 1), 1);
    EXPECT_FALSE(pso->FAdded());
    g_worldmgr.m_damagequeue.Clear();
}

TEST_F(SBreakFixture, ClipEventsBreakTheAnimatedObjectInEitherDirection)
{
    m_anode[0].m_ciPart = 0;
    CSo *pso = PSpawnBreakable(&m_table);
    auto *panim = static_cast<CAnimation *>(PSpawn(kcidAnimationData, 0xa1, pso));
    ASSERT_EQ(panim->PAnimated(), pso);

    const SAnimBreakEvent payload = {khashA, &khashKey2, 1};
    SAnimEvent event = {};
    event.type = ANIMEVK_BreakEvent;
    event.payload = reinterpret_cast<uintptr_t>(&payload);
    panim->DispatchEvents(kdirAnimEventForward, event, 1);
    EXPECT_EQ(State(pso, 0), 0) << "the key list filters the transition";
    const SAnimBreakEvent payloadAll = {~0ull, nullptr, 0};
    event.payload = reinterpret_cast<uintptr_t>(&payloadAll);
    panim->DispatchEvents(kdirAnimEventBackward, event, 1);
    EXPECT_EQ(State(pso, 0), 1);
    EXPECT_EQ(State(pso, 1), 1);

    event.type = ANIMEVK_BreakEventSecondary;
    event.payload = khashC;
    panim->DispatchEvents(kdirAnimEventEnterExit, event, 0);
    EXPECT_EQ(State(pso, 2), 1);
}

TEST_F(SBreakFixture, SequencesMappedToTasksDropUnnamedEntries)
{
    CSo *pso = PSpawnBreakable(&m_table);
    const size_t cBefore = g_taskgraphmgr.m_arybreakseqmap.size();
    const uint64_t ahashNone[2] = {~0ull, ~0ull};
    pso->MapSequenceToTask(ahashNone, 2, -1, khashStateReset, khashStateReset, khashStateFinal);
    EXPECT_EQ(g_taskgraphmgr.m_arybreakseqmap.size(), cBefore);
    const uint64_t ahash[3] = {khashA, ~0ull, khashB};
    pso->MapSequenceToTask(ahash, 3, -1, khashStateReset, khashStateReset, khashStateFinal);
    ASSERT_EQ(g_taskgraphmgr.m_arybreakseqmap.size(), cBefore + 1);
    const SBreakSequenceMap &map = *g_taskgraphmgr.m_arybreakseqmap.back();
    EXPECT_EQ(map.m_chashPart, 2);
    EXPECT_EQ(map.m_ahashPart[1], khashB);
    EXPECT_EQ(map.m_pso, pso);
    g_taskgraphmgr.m_arybreakseqmap.pop_back();
}

void SoBreakNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
void SoBreakToNamedStateNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);

TEST_F(SBreakFixture, BreakNativesTakeTheirDefaults)
{
    m_anode[0].m_ciPart = 0;
    CSo *pso = PSpawnBreakable(&m_table);
    alignas(16) uint8_t ab[24] = {};
    SoBreakToNamedStateNative(pso, ab, 0);
    EXPECT_EQ(State(pso, 0), 0) << "the nil state does nothing";
    SoBreakNative(pso, ab, 0);
    EXPECT_EQ(State(pso, 0), 1);
    EXPECT_EQ(State(pso, 1), 1);
    EXPECT_EQ(State(pso, 2), 0);
    std::memcpy(ab, &khashB, 8);
    ab[16] = 1;
    SoBreakNative(pso, ab, 0b101);
    EXPECT_EQ(State(pso, 1), 2);
    EXPECT_EQ(State(pso, 0), 1) << "a named part only";
}

// Break replication

namespace {

// A breakable with its break component, entered in the session's object table under its id and
// subscribed by peer 0.
TEST_F(SBreakFixture, AShockwaveMemberFiresAsTheBreakablesDamageOwnersUnlessTheBreakIsSilent)
{
    constexpr int32_t kcidShockwaveEffectData = 967;
    auto *peffect = static_cast<CShockwaveEffect *>(PSpawn(kcidShockwaveEffectData, 0x5e));
    ASSERT_EQ(peffect->ClassId(), kcidShockwaveEffect);
    peffect->m_params.fUnspawnSource = false;
    const int32_t iMember = m_pspawnset->m_aplo.C();
    m_pspawnset->m_aplo.Append(peffect);
    SBreakCommand acmd[1] = {Command(BRKCK_TriggerShockwaveEffect, iMember)};
    m_astateA[0].m_acmd = acmd;
    m_astateA[1].m_acmd = acmd;
    CSo *psoBreaker = PSpawnBreakable(&m_table);
    CSo *psoOwner = static_cast<CSo *>(PSpawn(kcidSoData, 0x0e));
    psoBreaker->SetBreakableDamageOwner(psoOwner);
    g_frameclock.m_aclk[0].m_tick = 4000;

    SBreakContext ctx;
    psoBreaker->PushBreakContext(&ctx, 1, nullptr, nullptr);
    psoBreaker->AdvanceBreakPart(0, nullptr, 0);
    SBreakContext::Pop(&ctx);
    EXPECT_EQ(peffect->m_tickLastFired, -14400);
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CShockwaves(), 0);

    psoBreaker->AdvanceBreakPart(0, nullptr, 0);
    EXPECT_EQ(peffect->m_tickLastFired, 4000);
    EXPECT_EQ(peffect->POwner(), psoOwner);
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CShockwaves(), 1);
    g_worldmgr.m_shockwavemgr.Clear();
}

struct SReplicatedBreakable
{
    CSo *pso = nullptr;
    CSnapObject snapobj;
    std::unique_ptr<CBreakSnapshotComp> pcomp;
};

struct SBreakSnapFixture : SBreakFixture
{
    SBreakSnapFixture()
    {
        m_anode[0].m_ciPart = 0;
        m_tickFrameSaved = g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
    }
    ~SBreakSnapFixture() override
    {
        for (auto &prep : m_aprep) {
            prep->pcomp.reset();
            PNetSession()->RemoveFromObjectTable(prep->snapobj.m_id);
            prep->pso->m_psnapobj = nullptr;
        }
        g_frameclock.m_aclk[CLOCKK_Frame].m_tick = m_tickFrameSaved;
    }

    SReplicatedBreakable &Replicate(uint64_t nameid, uint32_t idSnap, bool fOwnedHere)
    {
        SReplicatedBreakable &rep = *m_aprep.emplace_back(std::make_unique<SReplicatedBreakable>());
        rep.pso = PSpawnBreakable(&m_table, kcidSoData, nameid);
        rep.snapobj.m_id = idSnap;
        rep.snapobj.m_idMachineOwner = uint8_t(PNetSession()->m_idMachineLocal + (fOwnedHere ? 0 : 1));
        rep.snapobj.m_pGameObject = rep.pso;
        rep.pcomp = std::make_unique<CBreakSnapshotComp>(&rep.snapobj);
        rep.pcomp->m_grfPeerSubscribed = 1;
        rep.snapobj.FAddComp(rep.pcomp.get());
        rep.pso->m_psnapobj = &rep.snapobj;
        PNetSession()->InsertObject(&rep.snapobj, "test");
        return rep;
    }

    // Writes the owner's component as peer 0 sees it, reads it into the receiver's and applies
    // it there; the number of bits written.
    int Transfer(CBreakSnapshotComp *pcompFrom, CBreakSnapshotComp *pcompTo)
    {
        m_aw.fill(0);
        CBitWriter writer(m_aw.data(), int(m_aw.size()) - 1);
        pcompFrom->Write(writer, pcompFrom->m_ablockDirty[0]);
        const int cbit = writer.m_cbitTotal;
        writer.AlignToWord();
        CBitReader reader(m_aw.data(), int(m_aw.size()) - 1);
        pcompTo->Read(reader, pcompFrom->m_ablockDirty[0]);
        pcompFrom->m_ablockDirty[0] = SDirtyBlock{};
        pcompTo->Apply();
        return cbit;
    }

    void AdvanceFrameClock(int32_t dtick)
    {
        g_frameclock.m_aclk[CLOCKK_Frame].m_tick += dtick;
        FireDueWorldTimers(&g_worldmgr);
    }

    std::vector<std::unique_ptr<SReplicatedBreakable>> m_aprep;
    std::array<uint32_t, 16> m_aw;
    int32_t m_tickFrameSaved = 0;
};

} // namespace

TEST_F(SBreakSnapFixture, ReceiverRunsTheOwnersTransitionsHalfASecondAfterArrival)
{
    SReplicatedBreakable &owner = Replicate(0x61, 0x20, true);
    SReplicatedBreakable &receiver = Replicate(0x62, 0x21, false);
    owner.pcomp->Capture();
    owner.pcomp->MarkDirty(~0u);
    // Count 11, no owner 1, three parts 4 each.
    EXPECT_EQ(Transfer(owner.pcomp.get(), receiver.pcomp.get()), 11 + 1 + 3 * 4);
    ASSERT_EQ(receiver.pcomp->m_aentry.size(), 3u);

    // Part A jumps from 0 to 3 on the owner: one value arrives.
    owner.pso->AdvanceBreakPartTo(0, 3, nullptr, 0);
    EXPECT_EQ(owner.pcomp->m_aentry[0].m_iState, 3);
    EXPECT_EQ(owner.pcomp->m_aentry[0].m_tick, -14400);
    EXPECT_EQ(owner.pcomp->m_ablockDirty[0].GetBits(), CBreakSnapshotComp::GrfPart(0));
    EXPECT_EQ(Transfer(owner.pcomp.get(), receiver.pcomp.get()), 4);
    EXPECT_EQ(State(receiver.pso, 0), 0);
    EXPECT_FALSE(receiver.pcomp->m_ablockDirty[0].FGet(kcomptypeBreakable)) << "receivers send nothing back";

    AdvanceFrameClock(719);
    EXPECT_EQ(State(receiver.pso, 0), 0);
    AdvanceFrameClock(1);
    EXPECT_EQ(State(receiver.pso, 0), 3);
    for (int iGlob = 0; iGlob < 3; ++iGlob)
        EXPECT_TRUE(FHidden(receiver.pso, iGlob)) << "the commands of state " << iGlob << " ran";
    EXPECT_FALSE(FHidden(receiver.pso, 10));
}

TEST_F(SBreakSnapFixture, ALaterValueRestartsTheWaitFromItsOwnArrival)
{
    SReplicatedBreakable &owner = Replicate(0x61, 0x20, true);
    SReplicatedBreakable &receiver = Replicate(0x62, 0x21, false);
    owner.pcomp->Capture();
    owner.pcomp->MarkDirty(~0u);
    Transfer(owner.pcomp.get(), receiver.pcomp.get());

    owner.pso->AdvanceBreakPart(0, nullptr, 0);
    Transfer(owner.pcomp.get(), receiver.pcomp.get());
    AdvanceFrameClock(400);
    owner.pso->AdvanceBreakPart(0, nullptr, 0);
    Transfer(owner.pcomp.get(), receiver.pcomp.get());
    AdvanceFrameClock(320);
    EXPECT_EQ(State(receiver.pso, 0), 0) << "the first wait was cancelled";
    AdvanceFrameClock(399);
    EXPECT_EQ(State(receiver.pso, 0), 0);
    AdvanceFrameClock(1);
    EXPECT_EQ(State(receiver.pso, 0), 2);
    EXPECT_EQ(receiver.pcomp->TickFlushDue(), std::numeric_limits<int32_t>::max());

    // A state behind the part's never applies and starts no timer once due.
    receiver.pcomp->m_aentry[0].m_iState = 1;
    receiver.pcomp->Apply();
    EXPECT_EQ(State(receiver.pso, 0), 2);
    EXPECT_EQ(receiver.pcomp->TickFlushDue(), std::numeric_limits<int32_t>::max());
}

TEST_F(SBreakSnapFixture, PartsThirtyApartShareABit)
{
    CBreakSnapshotComp compOwner(nullptr), compReceiver(nullptr);
    compOwner.m_grfPeerSubscribed = 1;
    compOwner.m_aentry.assign(32, {0, -14400});
    compReceiver.m_aentry.assign(32, {0, -14400});
    compOwner.m_aentry[31].m_iState = 7;
    compOwner.SetPartState(1, 20); // beyond the wire's four bits: sent as 15
    EXPECT_EQ(CBreakSnapshotComp::GrfPart(1), CBreakSnapshotComp::GrfPart(31));
    EXPECT_EQ(Transfer(&compOwner, &compReceiver), 8);
    EXPECT_EQ(compReceiver.m_aentry[1].m_iState, 15);
    EXPECT_EQ(compReceiver.m_aentry[31].m_iState, 7);
    EXPECT_EQ(compReceiver.m_aentry[31].m_tick, g_frameclock.m_aclk[CLOCKK_Frame].m_tick);
    EXPECT_EQ(compReceiver.m_aentry[0].m_iState, 0);
}

TEST_F(SBreakSnapFixture, DamageOwnerTravelsByNetIdAndClearingItCostsOneBit)
{
    SReplicatedBreakable &owner = Replicate(0x61, 0x20, true);
    SReplicatedBreakable &receiver = Replicate(0x62, 0x21, false);
    SReplicatedBreakable &attacker = Replicate(0x63, 0x22, false);
    owner.pcomp->Capture();
    receiver.pcomp->Capture();

    owner.pso->SetBreakableDamageOwner(attacker.pso);
    EXPECT_EQ(owner.pcomp->m_ablockDirty[0].GetBits(), 2u);
    EXPECT_EQ(Transfer(owner.pcomp.get(), receiver.pcomp.get()), 1 + 32);
    EXPECT_EQ(receiver.pso->PBreakableDamageOwner(), attacker.pso);
    EXPECT_FALSE(receiver.pcomp->m_ablockDirty[0].FGet(kcomptypeBreakable));

    owner.pso->SetBreakableDamageOwner(nullptr);
    EXPECT_EQ(Transfer(owner.pcomp.get(), receiver.pcomp.get()), 1);
    EXPECT_EQ(receiver.pso->PBreakableDamageOwner(), nullptr);

    // A receiver that owns the record hands the owner on to its peers.
    receiver.snapobj.m_idMachineOwner = PNetSession()->m_idMachineLocal;
    receiver.pcomp->m_pDamageOwner = nullptr;
    TakeObjectRef(&receiver.pcomp->m_pDamageOwner, attacker.pso);
    receiver.pcomp->Apply();
    EXPECT_EQ(receiver.pso->PBreakableDamageOwner(), attacker.pso);
    EXPECT_EQ(receiver.pcomp->m_ablockDirty[0].GetBits(), 2u);
}

// Breakable fragments

namespace {

constexpr int32_t kcidFragmentData = 745;

struct SFragmentFixture : SBreakFixture
{
    SFragmentFixture()
    {
        m_pviewSaved = g_worldmgr.m_pviewCur;
        g_worldmgr.m_pviewCur = nullptr;
        m_pdataFragment = static_cast<SSoData *>(PvCreateClassInstance(kcidFragmentData, nullptr));
        m_pdataFragment->m_nameid = 0x71;
        m_pdataFragment->m_pglobsetdef = &m_globsetdef;
        m_pvDef = m_pdataFragment;
        m_spec = {&m_pvDef, nullptr, {{10, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}, 0, 0.5f, ~0ull, 0.0f, 0};
        m_cmdSpawn = Command(BRKCK_SpawnFragment, 0);
        const SFragmentSpec *pspec = &m_spec;
        std::memcpy(m_cmdSpawn.m_abM, &pspec, sizeof(pspec));
        m_astateA[0].m_acmd = &m_cmdSpawn;
        m_anode[0].m_ciPart = 0;
    }
    ~SFragmentFixture() override
    {
        DestroyAllBreakableFragments();
        g_worldmgr.m_pviewCur = m_pviewSaved;
    }

    static std::vector<CBreakableFragment *> Live()
    {
        std::vector<CBreakableFragment *> apfrag;
        for (CBreakableFragment *pfrag = g_fraglist.m_pHead; pfrag; pfrag = pfrag->m_pNext)
            apfrag.push_back(pfrag);
        return apfrag;
    }

    SSoData *m_pdataFragment = nullptr;
    const void *m_pvDef = nullptr;
    SFragmentSpec m_spec;
    SBreakCommand m_cmdSpawn;
    CView m_view;
    CView *m_pviewSaved = nullptr;
};

} // namespace

TEST_F(SFragmentFixture, SpawnFragmentLaunchesAFragmentFromThePivotUnlessSilent)
{
    CSo *pso = PSpawnBreakable(&m_table);
    SBreakContext ctx;
    pso->PushBreakContext(&ctx, 1, nullptr, nullptr);
    pso->AdvanceBreakPart(0, nullptr, 0);
    SBreakContext::Pop(&ctx);
    EXPECT_TRUE(Live().empty()) << "silent breaks spawn nothing";

    m_spec.m_dtLife = 2.0f;
    const int32_t cBefore = g_fraglist.m_cLive;
    CSo *psoAgain = PSpawnBreakable(&m_table);
    psoAgain->AdvanceBreakPart(0, nullptr, 0);
    ASSERT_EQ(Live().size(), 1u);
    CBreakableFragment *pfrag = Live()[0];
    EXPECT_EQ(pfrag->ClassId(), kcidBreakableFragment);
    EXPECT_EQ(g_fraglist.m_cLive, cBefore + 1);
    EXPECT_EQ(pfrag->PParent(), nullptr);
    EXPECT_EQ(pfrag->m_physSet.m_level, 2);
    EXPECT_NE(pfrag->m_soFlags & kfSoAddedByBreak, 0);
    EXPECT_EQ(pfrag->m_tickExpiry, g_frameclock.m_aclk[0].m_tick + 2 * 1440);
    // Away from the pivot along +x at speed x 200.
    EXPECT_NEAR(pfrag->GetVelCenterWorld().x, 100.0f, 1e-3f);
    EXPECT_NEAR(pfrag->GetVelCenterWorld().y, 0.0f, 1e-3f);
}

TEST_F(SFragmentFixture, AFragmentAtTheOriginFliesAlongX)
{
    CSo *pso = PSpawnBreakable(&m_table);
    m_spec.m_xf.m_aflPos[0] = 0;
    m_spec.m_xf.m_aflPos[1] = 0;
    CSo *pfrag = pso->PSpawnBreakFragment(&m_spec, pso->GetPosWorld(), 2.0f, 0.0f);
    ASSERT_NE(pfrag, nullptr);
    EXPECT_NEAR(pfrag->GetVelCenterWorld().x, 200.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(pfrag->GetVelCenterWorld().y));

    SFragmentSpec specEmpty = m_spec;
    specEmpty.m_ppdef = nullptr;
    EXPECT_EQ(pso->PSpawnBreakFragment(&specEmpty, g_vecZero, 1, 1), nullptr);
    const void *pvNotSolid = PvCreateClassInstance(kcidLoData, nullptr);
    specEmpty.m_ppdef = &pvNotSolid;
    EXPECT_EQ(pso->PSpawnBreakFragment(&specEmpty, g_vecZero, 1, 1), nullptr) << "only solid definitions spawn";
}

TEST_F(SFragmentFixture, CullKeepsAFragmentWhileEveryTestPasses)
{
    CSo *pso = PSpawnBreakable(&m_table);
    auto PFrag = [&]() {
        return static_cast<CBreakableFragment *>(pso->PSpawnBreakFragment(&m_spec, g_vecZero, 1, 1));
    };
    // Without a view only the lifetime and the discard flag count.
    CBreakableFragment *pfragExpired = PFrag();
    CBreakableFragment *pfragDiscarded = PFrag();
    CBreakableFragment *pfragKept = PFrag();
    pfragExpired->m_tickExpiry = g_frameclock.m_aclk[0].m_tick - 1;
    pfragDiscarded->m_fDiscard = 1;
    for (CBreakableFragment *pfrag : {pfragExpired, pfragDiscarded, pfragKept})
        pfrag->UpdateCull();
    EXPECT_EQ(Live(), std::vector<CBreakableFragment *>{pfragKept});

    // With a view, the allowed distance falls from 20000 at one second of age to 10000 at four.
    g_worldmgr.m_pviewCur = &m_view;
    const struct
    {
        float dist;
        int32_t dtickAge;
        bool fKept;
    } acase[] = {
        {19990, 1440, true}, {20010, 0, false}, {14990, int32_t(2.5 * 1440), true},
        {15010, int32_t(2.5 * 1440), false}, {10010, 5 * 1440, false},
    };
    for (const auto &c : acase) {
        CBreakableFragment *pfrag = PFrag();
        pfrag->m_tickFadeStart = g_frameclock.m_aclk[0].m_tick - c.dtickAge;
        m_view.m_xformWorld.row[3] = pfrag->GetPosWorld() + SVec4{c.dist, 0, 0, 0};
        g_fraglist.m_distKeptThis = 0;
        pfrag->UpdateCull();
        const std::vector<CBreakableFragment *> apfrag = Live();
        EXPECT_EQ(std::find(apfrag.begin(), apfrag.end(), pfrag) != apfrag.end(), c.fKept) << c.dist;
        EXPECT_NEAR(g_fraglist.m_distKeptThis, c.fKept ? c.dist : 0.0f, 0.01f);
        if (c.fKept)
            CLo::Destroy(pfrag);
    }

    // A crowd keeps only what is nearer than the farthest kept last frame.
    g_fraglist.m_distKeptThis = 500;
    ResetFragmentCullDistance();
    EXPECT_EQ(g_fraglist.m_distKeptPrev, 500);
    EXPECT_EQ(g_fraglist.m_distKeptThis, 0);
    const int32_t cLiveSaved = g_fraglist.m_cLive;
    g_fraglist.m_cLive = kcFragmentCrowd + 1;
    m_view.m_xformWorld.row[3] = pfragKept->GetPosWorld() + SVec4{499, 0, 0, 0};
    pfragKept->UpdateCull();
    g_fraglist.m_cLive = cLiveSaved;
    ASSERT_EQ(Live().size(), 1u);
    g_fraglist.m_cLive = kcFragmentCrowd + 1;
    m_view.m_xformWorld.row[3] = pfragKept->GetPosWorld() + SVec4{501, 0, 0, 0};
    pfragKept->UpdateCull();
    g_fraglist.m_cLive = cLiveSaved - 1;
    EXPECT_TRUE(Live().empty());
}

TEST_F(SFragmentFixture, DestroyingAllSurvivesAFragmentThatTakesAnotherWithIt)
{
    CSo *pso = PSpawnBreakable(&m_table);
    std::vector<CSo *> apfrag;
    for (int i = 0; i < 4; ++i)
        apfrag.push_back(pso->PSpawnBreakFragment(&m_spec, g_vecZero, 1, 1));
    const int32_t cLive = g_fraglist.m_cLive;
    apfrag[1]->ReparentInPlace(apfrag[0], 0); // destroyed with the first
    apfrag[2]->ReparentInPlace(apfrag[3], 0); // destroyed with a later one, before its own turn
    DestroyAllBreakableFragments();
    EXPECT_TRUE(Live().empty());
    EXPECT_EQ(g_fraglist.m_cLive, cLive - 4);
    EXPECT_EQ(g_fraglist.m_pTail, nullptr);
    EXPECT_TRUE(g_fraglist.m_curchain.FEmpty());
}

TEST_F(SFragmentFixture, FragmentsRejectEachOtherAndCharactersWhenAsked)
{
    CSo *pso = PSpawnBreakable(&m_table);
    auto *pfrag = static_cast<CBreakableFragment *>(pso->PSpawnBreakFragment(&m_spec, g_vecZero, 1, 1));
    CSo *pfragOther = pso->PSpawnBreakFragment(&m_spec, g_vecZero, 1, 1);
    // The filter reads only the class of the other shape's owner.
    struct SCharacterLike : CSo
    {
        QM_CLASS_IDENTITY(15)
    } character;
    CSo *psoCharacter = &character;
    ASSERT_TRUE(pfrag && pfragOther);
    SPhysShape shape = {};
    auto FAccept = [&](CSo *psoOther) {
        CPhysSet set;
        set.m_psoOwner = psoOther;
        shape.pset = &set;
        return pfrag->m_physSet.m_filterContact.pfn(pfrag->m_physSet.m_filterContact.pvContext, &shape);
    };
    EXPECT_FALSE(FAccept(pfragOther));
    EXPECT_TRUE(FAccept(pso));
    EXPECT_TRUE(FAccept(psoCharacter));
    pfrag->m_fIgnoreCharacters = 1;
    EXPECT_FALSE(FAccept(psoCharacter));
    EXPECT_TRUE(FAccept(pso));
}

// Split groups

namespace {

// A chain of three pieces 0 - 1 - 2 (links 0-1 and 1-2), piece 0 anchored; piece 2's cluster
// coming loose demolishes part B. Leaving part A's state 0 splits the group at piece 2.
struct SSplitFixture : SFragmentFixture
{
    SSplitFixture()
    {
        m_alink[0] = {{0, 1, -1, 0, -1, 0, -1, 0}};
        m_alink[1] = {{1, 2, -1, 0, -1, 0, -1, 0}};
        for (int i = 0; i < 3; ++i)
            m_apiece[i] = {&m_spec, nullptr, 0, 0, nullptr, 0, 0, -1, -1, int16_t(40 + i), -1, uint8_t(i == 0), 0};
        m_apiece[0].m_aiLink = m_aiLinks0;
        m_apiece[0].m_ciLink = 1;
        m_apiece[1].m_aiLink = m_aiLinks1;
        m_apiece[1].m_ciLink = 2;
        m_apiece[2].m_aiLink = m_aiLinks2;
        m_apiece[2].m_ciLink = 1;
        m_apiece[2].m_iPartLooseBreakable = 1;
        m_group = {m_apiece, 3, 0, m_alink, 2, 0, -1, 0};
        m_table.m_agroup = &m_group;
        m_table.m_cgroup = 1;
        m_cmdSplit = Command(BRKCK_SplitGraph, 0, 2);
        m_astateA[0].m_acmd = &m_cmdSplit;
    }

    static CSo *PPiece(CSo *pso, int i) { return static_cast<CSo *>(pso->m_pBreakInstance->m_agroup[0].m_apPiece[i]); }

    int32_t m_aiLinks0[1] = {0};
    int32_t m_aiLinks1[2] = {0, 1};
    int32_t m_aiLinks2[1] = {1};
    SBreakLink m_alink[2];
    SBreakPiece m_apiece[3];
    SBreakGroup m_group;
    SBreakCommand m_cmdSplit;
};

} // namespace

TEST_F(SSplitFixture, HittingTheEndOfAnAnchoredChainLetsOnlyThatPieceFly)
{
    CSo *pso = PSpawnBreakable(&m_table);
    ASSERT_NE(pso->m_pBreakInstance, nullptr);
    pso->AdvanceBreakPart(0, nullptr, 0);
    ASSERT_EQ(Live().size(), 3u);
    CSo *apso[3] = {PPiece(pso, 0), PPiece(pso, 1), PPiece(pso, 2)};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(apso[i], nullptr);
        const auto *pfrag = static_cast<CBreakableFragment *>(apso[i]);
        EXPECT_EQ(pfrag->m_pBreakable, pso);
        EXPECT_EQ(pfrag->m_iPiece, i);
        EXPECT_EQ(pfrag->m_nPieceExtra, 40 + i);
    }
    const SBreakGroupEntry &entry = pso->m_pBreakInstance->m_agroup[0];
    EXPECT_EQ(entry.m_afLinkIntact, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(entry.m_fSplit, 1);

    // Pieces 0 and 1 stay fixed together; piece 2 comes loose, fires its loose part and flies
    // on with the motion the chain had (piece 0 launched along +x at 0.5 x 200).
    EXPECT_EQ(apso[0]->PParent(), nullptr);
    EXPECT_EQ(apso[0]->m_physSet.m_level, 0);
    EXPECT_NEAR(apso[0]->GetVelCenterWorld().x, 0.0f, 1e-3f);
    EXPECT_EQ(apso[1]->PParent(), apso[0]);
    EXPECT_EQ(apso[2]->PParent(), nullptr);
    EXPECT_EQ(apso[2]->m_physSet.m_level, 2);
    EXPECT_NEAR(apso[2]->GetVelCenterWorld().x, 100.0f, 1e-3f);
    EXPECT_EQ(State(pso, 1), 2);

    // A second hit on the same piece finds its link broken and splits nothing more.
    pso->SplitBreakGroup(0, 2);
    EXPECT_EQ(apso[1]->PParent(), apso[0]);
    EXPECT_EQ(Live().size(), 3u);
}

TEST_F(SSplitFixture, ASilentSplitLocksTheGroupsPartsAndNeverSpawnsLater)
{
    int32_t aiSpawnPart[1] = {1};
    m_apiece[1].m_aiPartSpawn = aiSpawnPart;
    m_apiece[1].m_ciPartSpawn = 1;
    m_group.m_iPartFirstSplit = 2;
    CSo *pso = PSpawnBreakable(&m_table);
    SBreakContext ctx;
    pso->PushBreakContext(&ctx, 1, nullptr, nullptr);
    pso->AdvanceBreakPart(0, nullptr, 0);
    SBreakContext::Pop(&ctx);
    EXPECT_TRUE(Live().empty());
    EXPECT_EQ(pso->m_pBreakInstance->m_aentry[1].m_fLocked, 1);
    EXPECT_EQ(pso->m_pBreakInstance->m_aentry[2].m_fLocked, 1);
    EXPECT_EQ(State(pso, 1), 0);

    pso->RunSplitGraph(0, 0, 2);
    EXPECT_TRUE(Live().empty()) << "the group split once already";
    EXPECT_EQ(pso->m_pBreakInstance->m_agroup[0].m_afLinkIntact, (std::vector<uint8_t>{1, 1}))
        << "links between pieces that never spawned stay";
}

TEST_F(SSplitFixture, GroupsNamingPiecesLinksOrPartsOutsideTheirTablesAreRefused)
{
    EXPECT_TRUE(FBreakTableValid(&m_table));
    int32_t aiBad[1] = {5};
    const struct
    {
        const char *pszCase;
        std::function<void()> damage;
    } acase[] = {
        {"link names a piece outside the group", [&] { m_alink[1].m_aw[1] = 3; }},
        {"piece names a link outside the group", [&] { m_apiece[0].m_aiLink = aiBad; }},
        {"piece spawns a part outside the table", [&] { m_apiece[0].m_aiPartSpawn = aiBad; m_apiece[0].m_ciPartSpawn = 1; }},
        {"piece without a spec", [&] { m_apiece[2].m_pspec = nullptr; }},
        {"loose part outside the table", [&] { m_apiece[2].m_iPartLooseBreakable = 3; }},
        {"split command hits a piece outside its group", [&] { m_cmdSplit = Command(BRKCK_SplitGraph, 0, 3); }},
    };
    for (const auto &c : acase) {
        const SBreakLink alinkSaved[2] = {m_alink[0], m_alink[1]};
        const SBreakPiece apieceSaved[3] = {m_apiece[0], m_apiece[1], m_apiece[2]};
        const SBreakCommand cmdSaved = m_cmdSplit;
        c.damage();
        EXPECT_FALSE(FBreakTableValid(&m_table)) << c.pszCase;
        std::copy(alinkSaved, alinkSaved + 2, m_alink);
        std::copy(apieceSaved, apieceSaved + 3, m_apiece);
        m_cmdSplit = cmdSaved;
    }
}

TEST_F(SFragmentFixture, ExplosionsSpawnAndFireParticleSystemsUnlessSilent)
{
    CSo *pso = PSpawnBreakable(&m_table);
    pso->SetPosLocal(SVec4{100, 0, 0, 0});
    auto *pdataSystem = static_cast<SLoData *>(PvCreateClassInstance(kcidParticleSystemNewData, nullptr));
    const void *pvSystem = pdataSystem;
    const SBreakFrameXform xfRecord = {{5, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};

    // Placed in the world, composed with the breakable's own frame; or a child of the frame.
    CLo *ploWorld = pso->PSpawnBreakExplosion(&pvSystem, &xfRecord, 0);
    CParticleSystemNew *ppsys = PParticleSystemNew(ploWorld);
    ASSERT_NE(ppsys, nullptr);
    EXPECT_EQ(ppsys->PParent(), nullptr);
    EXPECT_NEAR(ppsys->GetPosWorld().x, 105.0f, 1e-3f);
    EXPECT_EQ(ppsys->m_cFire, 1);
    EXPECT_EQ(ppsys->m_seedFire, -1);
    CParticleSystemNew *ppsysChild = PParticleSystemNew(pso->PSpawnBreakExplosion(&pvSystem, &xfRecord, 1));
    ASSERT_NE(ppsysChild, nullptr);
    EXPECT_EQ(ppsysChild->PParent(), pso);
    EXPECT_NEAR(ppsysChild->GetPosWorld().x, 105.0f, 1e-3f);
    const void *pvNone = nullptr;
    EXPECT_EQ(pso->PSpawnBreakExplosion(&pvNone, &xfRecord, 0), nullptr);

    // Explode fires an added particle-system member; a silent break fires nothing.
    const int32_t iMember = m_pspawnset->m_aplo.C();
    m_pspawnset->m_aplo.Append(ppsys);
    ppsys->RequestAdd();
    SBreakCommand acmd[1] = {Command(BRKCK_Explode, iMember)};
    m_astateA[0].m_acmd = acmd;
    m_astateA[1].m_acmd = acmd;
    CSo *psoBreaker = PSpawnBreakable(&m_table);
    SBreakContext ctx;
    psoBreaker->PushBreakContext(&ctx, 1, nullptr, nullptr);
    psoBreaker->AdvanceBreakPart(0, nullptr, 0);
    SBreakContext::Pop(&ctx);
    EXPECT_EQ(ppsys->m_cFire, 1);
    psoBreaker->AdvanceBreakPart(0, nullptr, 0);
    EXPECT_EQ(ppsys->m_cFire, ppsys->FAdded() ? 2 : 1);
    EXPECT_TRUE(ppsys->FAdded());
}

TEST_F(SBreakSnapFixture, APeersCountAndStatesBeyondTheTableStopAtItsEnd)
{
    SReplicatedBreakable &receiver = Replicate(0x62, 0x21, false);
    CBreakSnapshotComp compPeer(nullptr);
    compPeer.m_grfPeerSubscribed = 1;
    compPeer.m_aentry.assign(kcBreakSnapPartMax, {kiBreakSnapStateMax, -14400});
    compPeer.MarkDirty(~0u & ~2u);
    Transfer(&compPeer, receiver.pcomp.get());
    ASSERT_EQ(receiver.pcomp->m_aentry.size(), size_t(kcBreakSnapPartMax));
    AdvanceFrameClock(720);
    EXPECT_EQ(State(receiver.pso, 0), 3);
    EXPECT_EQ(State(receiver.pso, 1), 2);
    EXPECT_EQ(State(receiver.pso, 2), 1);
    EXPECT_EQ(receiver.pcomp->TickFlushDue(), std::numeric_limits<int32_t>::max())
        << "states the parts cannot reach wait for nothing";
}
