#include "ne/character/step.h"
#include "ne/converse/barkdata.h"
#include "ne/converse/barkerdata.h"
#include "ne/converse/segmentdata.h"
#include "ne/core/hashname.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/damage/blackboardworldfacts.h"
#include "ne/damage/conversationblackboard.h"
#include "ne/damage/damageinfo.h"
#include "ne/damage/damageresultblackboard.h"
#include "ne/damage/stepblackboard.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/loadhooks.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"
#include "ne/world/blackboardbind.h"
#include "ne/world/ruledata.h"
#include "ne/world/worldmgr.h"
#include "tests/ne/damage/predicatenodes.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// Conditions as content holds them, naming the blackboard variables of the three
// blackboard classes: the load hooks of barks, segments and barkers bind them to the
// classes' fields and getters, and they then answer from live blackboards.

namespace {

void RunActivate(SLoData *pdata, int32_t cid)
{
    pdata->m_cid = cid;
    PfnHookOfSlot(&g_aclassrec[cid], kslotActivate)(pdata);
}

void ExpectAllBound(const std::vector<SBlackboardPredicate> &anode)
{
    for (size_t i = 1; i < anode.size(); ++i)
        EXPECT_GE(anode[i].m_op, PREDOPK_FirstBound) << "node " << i << " still reads by name";
}

bool FHolds(const CBlackboard &bb, const std::vector<SBlackboardPredicate> &anode)
{
    const SBlackboardPredicateList list{int32_t(anode.size()), 0, anode.data()};
    return bb.FPredicatesEvaluate(&list, SBlackboardStamp{});
}

} // namespace

// A bark rule over a character's fields and list getters: each change to one fact turns
// the whole condition false.
TEST(BlackboardVariables, BarkRuleReadsCharacterFacts)
{
    const int32_t typeGadget = SpliceTypeFromName("GADGETK");
    ASSERT_GT(typeGadget, 0);
    std::vector<SBlackboardPredicate> anode =
        AllOf({NamedNode(PREDOPK_Bool, "FOCUS_IS_ENEMY", 1), NamedNode(PREDOPK_Range, "COMBAT_THREAT_DISTANCE", Bounds(0, 10)),
             NamedNode(PREDOPK_Int, "SQUAD_INDEX", Halves(2, 0)),
             NamedNode(PREDOPK_Range, "NOISE_TIME", Bounds(1, 100)),
             NamedNode(PREDOPK_ListHasInt, "GADGETS_AVAILABLE", Halves(typeGadget, 4)),
             NamedNode(PREDOPK_ListHasU64, "LAST_HOSTILE_DAMAGE_TAGS", uint64_t(HashName("FIRE"))),
             NamedNode(PREDOPK_Range, "DISTANCE_TO_RANGED_THREAT_NOISE_POS", Bounds(1e30f, INFINITY)),
             NamedNode(PREDOPK_EnumAny, "COMBAT_THREAT_FLAGS", Halves(SpliceTypeFromName("FTHREAT"), 4 | 16))});
    SBarkEntry aentry[1] = {};
    aentry[0].m_rule.m_list = {int32_t(anode.size()), 0, anode.data()};
    SBarkData bark;
    bark.m_aentry = {aentry, 1};
    RunActivate(&bark, kcidBarkData);
    ExpectAllBound(anode);

    auto fill = [](CStepBlackboard &bb) {
        bb.m_fFocusIsEnemy = 1;
        bb.m_distCombatThreat = 4.5f;
        bb.m_iSquad = 2;
        bb.m_tickNoise = 1440 * 5; // 5 s
        bb.m_agadgetkAvailable = {1, 4};
        bb.m_ahashLastHostileDamageTag = {uint64_t(HashName("FIRE"))};
        bb.m_grfCombatThreatFlags = 2 | 16; // Running, Shortbow
    };
    CStepBlackboard bbFresh;
    EXPECT_FALSE(FHolds(bbFresh, anode));
    {
        CStepBlackboard bb;
        fill(bb);
        EXPECT_TRUE(FHolds(bb, anode));
    }

    const std::vector<std::function<void(CStepBlackboard &)>> abreak = {
        [](CStepBlackboard &bb) { bb.m_fFocusIsEnemy = 0; },
        [](CStepBlackboard &bb) { bb.m_distCombatThreat = 10.0f; },
        [](CStepBlackboard &bb) { bb.m_iSquad = 3; },
        [](CStepBlackboard &bb) { bb.m_tickNoise = ktickBlackboardNever; },
        [](CStepBlackboard &bb) { bb.m_agadgetkAvailable = {1, 5}; },
        [](CStepBlackboard &bb) { bb.m_ahashLastHostileDamageTag.clear(); },
        [](CStepBlackboard &bb) { bb.m_grfCombatThreatFlags = 2 | 8; },
    };
    for (size_t i = 0; i < abreak.size(); ++i) {
        CStepBlackboard bb;
        fill(bb);
        abreak[i](bb);
        EXPECT_FALSE(FHolds(bb, anode)) << "change " << i;
    }
}

// The character facts start as the class gives them: times never, kinds none, the
// hit-point fraction full and the remote hero as far as can be.
TEST(BlackboardVariables, CharacterFactsStartAtTheirInitialValues)
{
    std::vector<SBlackboardPredicate> anode =
        AllOf({NamedNode(PREDOPK_Int, "SQUAD_INDEX", Halves(-1, 0)),
             NamedNode(PREDOPK_Range, "CURRENT_HIT_POINTS_FRACTION", Bounds(1.0f, 1.5f)),
             NamedNode(PREDOPK_Range, "CLOSEST_REMOTE_HERO_DISTANCE", Bounds(1e30f, INFINITY)),
             NamedNode(PREDOPK_Range, "FOCUS_ACQUIRED_TIME", Bounds(-10.5f, -9.5f)),
             NamedNode(PREDOPK_Enum, "JOB_KIND", Halves(SpliceTypeFromName("AIJOBK"), -1))});
    const SBlackboardPredicateList list{int32_t(anode.size()), 0, anode.data()};
    BindBlackboardNames(&list, kcidStepBlackboard);
    ExpectAllBound(anode);
    CStepBlackboard bb;
    EXPECT_TRUE(FHolds(bb, anode));
}

// A segment line's rule over the conversation's fields and its one getter.
TEST(BlackboardVariables, SegmentRuleReadsConversationFacts)
{
    std::vector<SBlackboardPredicate> anode =
        AllOf({NamedNode(PREDOPK_Bool, "IS_FIRST_PLAY", 1), NamedNode(PREDOPK_Bool, "CALLEE_IS_HERO", 1),
             NamedNode(PREDOPK_Range, "CALLEE_DISTANCE", Bounds(0, 20))});
    SSegmentLine aline[1] = {};
    aline[0].m_rule.m_list = {int32_t(anode.size()), 0, anode.data()};
    SSegmentData segment;
    segment.m_aline = {aline, 1};
    RunActivate(&segment, kcidSegmentData);
    ExpectAllBound(anode);

    CConversationBlackboard bb;
    bb.m_fCalleeIsHero = 1;
    bb.m_distanceCallee = 12.0f;
    EXPECT_TRUE(FHolds(bb, anode));
    bb.m_playCount = 1; // played before
    EXPECT_FALSE(FHolds(bb, anode));
    bb.m_playCount = 0;
    bb.m_fCalleeIsHero = 0;
    EXPECT_FALSE(FHolds(bb, anode));
}

// A barker's damage rule over a damage result: the getters read the result's flags,
// amounts and tags; a blackboard without a result reads zero and the rule fails.
TEST(BlackboardVariables, BarkerDamageRuleReadsTheResult)
{
    std::vector<SBlackboardPredicate> anode =
        AllOf({NamedNode(PREDOPK_Bool, "HAS_FLINCH", 1), NamedNode(PREDOPK_Range, "damage_hit_points", Bounds(5, 100)),
             NamedNode(PREDOPK_Range, "HEAL_HIT_POINTS", Bounds(0, 0.5f)),
             NamedNode(PREDOPK_ListHasU64, "RESULT_TAGS", uint64_t(HashName("HEADSHOT")))});
    SBarkerData barker;
    barker.m_exprDamage.m_list = {int32_t(anode.size()), 0, anode.data()};
    RunActivate(&barker, kcidBarkerData);
    ExpectAllBound(anode);

    struct SCase
    {
        uint32_t grf;
        float flHealthDamage;
        bool fTagged;
        bool fHolds;
    };
    const SCase acase[] = {
        {1u << 11, 20.0f, true, true},
        {(1u << 11) | (1u << 12), 5.0f, true, true},
        {1u << 12, 20.0f, true, false},  // a stumble, no flinch
        {1u << 11, 2.0f, true, false},   // too little damage
        {1u << 11, -20.0f, true, false}, // a heal
        {1u << 11, 20.0f, false, false},
    };
    for (const SCase &c : acase) {
        CDamageResult result;
        result.AddRef();
        result.grf = c.grf;
        result.flHealthDamage = c.flHealthDamage;
        if (c.fTagged)
            result.ahashTag = {uint64_t(HashName("CRIT")), uint64_t(HashName("HEADSHOT"))};
        {
            CDamageResultBlackboard bb(nullptr, &result);
            EXPECT_EQ(result.cRef, 2);
            EXPECT_EQ(FHolds(bb, anode), c.fHolds) << c.grf << " " << c.flHealthDamage << " " << c.fTagged;
        }
        EXPECT_EQ(result.cRef, 1); // the blackboard gave its reference back
    }
    CDamageResultBlackboard bbEmpty;
    EXPECT_FALSE(FHolds(bbEmpty, anode));
}

// The mode facts read the game mode and the combat tokens as the frame's start found them.
TEST(BlackboardVariables, ModeFactsFollowTheFrameCopy)
{
    const SBlackboardWorldFacts factsSaved = g_bbworldfacts;
    std::vector<SBlackboardPredicate> anode =
        AllOf({NamedNode(PREDOPK_Bool, "COMBAT_ALLOWED", 1), NamedNode(PREDOPK_Bool, "sagewind_mode", 0)});
    const SBlackboardPredicateList list{int32_t(anode.size()), 0, anode.data()};
    BindBlackboardNames(&list, kcidBlackboard);
    ExpectAllBound(anode);
    CBlackboard bb;
    EXPECT_TRUE(FHolds(bb, anode));
    {
        CBasic *pdisable = nullptr;
        TakeObjectRef(&pdisable, new CDisableCombat);
        EXPECT_TRUE(FHolds(bb, anode)); // until the next frame's copy
        BlackboardWorldFactsUpdate();
        EXPECT_FALSE(FHolds(bb, anode));
        DropObjectRef(&pdisable);
    }
    BlackboardWorldFactsUpdate();
    EXPECT_TRUE(FHolds(bb, anode));
    g_bbworldfacts.m_fSagewindMode = 1;
    EXPECT_FALSE(FHolds(bb, anode));
    g_bbworldfacts = factsSaved;
}

// A rule over the world facts answers the same on every blackboard class, from the values
// the frame's start copied; a rule over a character variable reads the character's blackboard.
TEST(BlackboardVariables, RuleReadsWorldFactsOnEveryBlackboard)
{
    const SBlackboardWorldFacts factsSaved = g_bbworldfacts;
    std::vector<SBlackboardPredicate> anode =
        AllOf({NamedNode(PREDOPK_Bool, "IS_DAY", 1), NamedNode(PREDOPK_Bool, "IS_NIGHT", 0),
             NamedNode(PREDOPK_Range, "SINGLE_PLAYER_DIFFICULTY", Bounds(1.5f, 2.5f))});
    const std::vector<SBlackboardPredicate> anodeDay = anode;
    SRuleData rule;
    rule.m_exprPredicate.m_list = {int32_t(anode.size()), 0, anode.data()};
    RunActivate(&rule, kcidRuleData);
    // The difficulty is an enum: a range test does not bind to it and stays undecided.
    EXPECT_GE(anode[1].m_op, PREDOPK_FirstBound);
    EXPECT_GE(anode[2].m_op, PREDOPK_FirstBound);
    EXPECT_EQ(anode[3].m_op, PREDOPK_Range);
    anode.pop_back();
    anode[0].m_qwA = uint64_t(1) | (uint64_t(3) << 16);

    CBlackboard bb;
    CStepBlackboard bbStep;
    CDamageResultBlackboard bbResult;
    struct SCase
    {
        int32_t todp;
        bool fHolds;
    };
    for (const SCase c : {SCase{0, true}, SCase{1, true}, SCase{2, false}, SCase{3, false}}) {
        g_bbworldfacts.m_todp = c.todp;
        for (const CBlackboard *pbb : {static_cast<const CBlackboard *>(&bb), static_cast<const CBlackboard *>(&bbStep),
                                       static_cast<const CBlackboard *>(&bbResult)})
            EXPECT_EQ(FHolds(*pbb, anode), c.fHolds) << c.todp << " on class " << pbb->ClassId();
    }

    // Bound against the character's class, the world facts read the same.
    std::vector<SBlackboardPredicate> anodeStep(anodeDay.begin(), anodeDay.end() - 1);
    anodeStep[0].m_qwA = uint64_t(1) | (uint64_t(3) << 16);
    const SBlackboardPredicateList listStep{int32_t(anodeStep.size()), 0, anodeStep.data()};
    BindBlackboardNames(&listStep, kcidStepBlackboard);
    ExpectAllBound(anodeStep);
    g_bbworldfacts.m_todp = 1;
    EXPECT_TRUE(FHolds(bbStep, anodeStep));
    g_bbworldfacts.m_todp = 3;
    EXPECT_FALSE(FHolds(bbStep, anodeStep));
    g_bbworldfacts = factsSaved;
}

// Reading a fact by name finds the built-in variables after the stored facts; setting one
// writes a field that scripts may write and leaves read-only ones and the table alone.
TEST(BlackboardVariables, FactsByNameReachTheBuiltInVariables)
{
    const auto key = [](const char *psz) { return uint64_t(HashName(psz)); };
    CVariant varFallback;
    varFallback.AssignInt(7);

    CStepBlackboard bb;
    bb.m_fFocusIsEnemy = 1;
    bb.m_distCombatThreat = 3.5f;
    uint64_t k = key("FOCUS_IS_ENEMY");
    CVariant var = bb.ValueGet(1, &k, varFallback);
    EXPECT_EQ(var.TypeCode(), kSpliceTypeBool);
    EXPECT_EQ(var.GetInt(), 1);
    k = key("COMBAT_THREAT_DISTANCE");
    EXPECT_FLOAT_EQ(bb.ValueGet(1, &k, varFallback).GetFloat(), 3.5f);
    k = key("STALK_FAIL_FLEE_TARGET"); // a variable our layouts do not place
    EXPECT_EQ(bb.ValueGet(1, &k, varFallback).GetInt(), 7);

    CVariant varTrue;
    varTrue.AssignBool(1);
    k = key("INVESTIGATE_ACTIVE"); // scripts may write it
    bb.ValueSet(1, &k, varTrue);
    EXPECT_EQ(bb.m_fInvestigateActive, 1);
    CVariant varFalse;
    varFalse.AssignBool(0);
    k = key("FOCUS_IS_ENEMY"); // read only
    bb.ValueSet(1, &k, varFalse);
    EXPECT_EQ(bb.m_fFocusIsEnemy, 1);
    k = key("IS_DAY");
    bb.ValueSet(1, &k, varFalse);
    EXPECT_EQ(bb.CFact(), 0);

    // A stored fact of another name is not hidden by them, nor they by it.
    k = key("MY_FACT");
    bb.ValueSet(1, &k, varFallback);
    EXPECT_EQ(bb.ValueGet(1, &k, CVariant()).GetInt(), 7);

    CDamageResult result;
    result.AddRef();
    result.flHealthDamage = 12.0f;
    CDamageResultBlackboard bbResult(nullptr, &result);
    k = key("damage_hit_points");
    EXPECT_FLOAT_EQ(bbResult.ValueGet(1, &k, varFallback).GetFloat(), 12.0f);
    k = key("ADJUST_HIT_POINTS");
    EXPECT_FLOAT_EQ(bbResult.ValueGet(1, &k, varFallback).GetFloat(), -12.0f);

    const SBlackboardWorldFacts factsSaved = g_bbworldfacts;
    g_bbworldfacts.m_todp = 2;
    CBlackboard bbWorld;
    k = key("IS_NIGHT");
    EXPECT_EQ(bbWorld.ValueGet(1, &k, varFallback).GetInt(), 1);
    g_bbworldfacts = factsSaved;
}

// Object facts hold their objects weakly: a fact reads null once its character dies, and the
// threat-noise distance is measured from the owning character.
TEST(BlackboardVariables, ObjectFactsAreWeakAndDistancesUseTheOwner)
{
    auto *pstepOwner = static_cast<CStep *>(static_cast<CBasic *>(PvCreateClassInstance(kcidStep, nullptr)));
    auto *pstepTarget = static_cast<CStep *>(static_cast<CBasic *>(PvCreateClassInstance(kcidStep, nullptr)));
    ASSERT_NE(pstepOwner, nullptr);
    ASSERT_NE(pstepTarget, nullptr);
    {
        CStepBlackboard bb(pstepOwner);
        CBlackboard::ObjectFactSet(&bb.m_pTargetStep, pstepTarget);
        uint64_t k = uint64_t(HashName("TARGET_STEP"));
        EXPECT_EQ(bb.ValueGet(1, &k, CVariant()).PObject(), pstepTarget);
        DeleteVirtualObject(static_cast<CBasic *>(pstepTarget));
        EXPECT_EQ(bb.m_pTargetStep, nullptr);
        EXPECT_EQ(bb.ValueGet(1, &k, CVariant()).PObject(), nullptr);

        std::vector<SBlackboardPredicate> anode =
            AllOf({NamedNode(PREDOPK_Range, "DISTANCE_TO_RANGED_THREAT_NOISE_POS", Bounds(4.9f, 5.1f))});
        const SBlackboardPredicateList list{int32_t(anode.size()), 0, anode.data()};
        BindBlackboardNames(&list, kcidStepBlackboard);
        ExpectAllBound(anode);
        const SVec4 posOwner = pstepOwner->GetPosWorld();
        bb.m_posRangedThreatNoise = {posOwner.x + 3.0f, posOwner.y + 4.0f, posOwner.z, posOwner.w};
        EXPECT_FALSE(FHolds(bb, anode)); // no ranged threat heard yet: as far as can be
        bb.m_tickRangedThreat = 0;
        EXPECT_TRUE(FHolds(bb, anode));
    }
    DeleteVirtualObject(static_cast<CBasic *>(pstepOwner));
}
