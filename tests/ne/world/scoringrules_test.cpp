#include "ne/aicombat/awarecellset.h"
#include "ne/aicombat/heatmap.h"
#include "ne/math/scalar.h"
#include "ne/nav/pathmgr.h"
#include "ne/nav/scoringengine.h"
#include "ne/nav/scoringfunctionset.h"
#include "ne/reflect/classfactory.h"
#include "ne/object/sodata.h"
#include "ne/phys/physset.h"
#include "ne/phys/physshape.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicethread.h"
#include "ne/world/worldmgr.h"
#include "tests/support/physsetdef.h"
#include "tests/support/worldobjects.h"
#include "tests/ne/phys/physfixture.h"
#include "tools/physgen/physgen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using SVariable = CScoringEngine::SVariable;

constexpr float kTolerance = 1e-4f;

// A scoring definition over the arrays, with a fail score limit of 1e6, as a world object.
CLo *PScoringSet(const SScoringFunctionSetData::SRule *arule, int crule,
                 const SScoringFunctionSetData::SVarDecl *avardecl, int cvardecl, int32_t grfRuleKind = 0,
                 int32_t grfFail = 0)
{
    auto *pdata = static_cast<SScoringFunctionSetData *>(PvCreateClassInstance(kcidScoringFunctionSetData, nullptr));
    pdata->m_arule = arule;
    pdata->m_crule = crule;
    pdata->m_avardecl = avardecl;
    pdata->m_cvardecl = cvardecl;
    pdata->m_scoreFailLimit = 1e6f;
    pdata->m_grfRuleKind = grfRuleKind;
    pdata->m_grfFail = grfFail;
    return PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
}

// A definition over the arrays and an engine for it, with variable 0 at the origin; both go
// with it.
struct SEngineAtOrigin
{
    SEngineAtOrigin(const SScoringFunctionSetData::SRule *arule, int crule,
                    const SScoringFunctionSetData::SVarDecl *avardecl, int cvardecl, int32_t grfFail = 0)
    {
        m_pset = PScoringSet(arule, crule, avardecl, cvardecl, 0, grfFail);
        TakeObjectRef(&m_pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(m_pset)));
        const SVec4 posOrigin = {0, 0, 0, 1};
        P()->SetVariable(SVariable::InitPosList(0, &posOrigin, 1));
    }
    ~SEngineAtOrigin()
    {
        DropObjectRef(&m_pbasicEngine);
        CLo::Destroy(m_pset);
        g_worldmgr.ReleaseDestroyedObjects();
    }
    CScoringEngine *P() const { return static_cast<CScoringEngine *>(m_pbasicEngine); }

    CLo *m_pset = nullptr;
    CBasic *m_pbasicEngine = nullptr;
};

// Distances and angles of the point from the variables' entries.
TEST(ScoringMeasures, ApproachTiltAndCoverFollowTheEntriesNearest)
{
    const SVec4 apos[] = {{0, 0, 0, 1}, {100, 0, 0, 1}};
    const SVariable varPos = SVariable::InitPosList(0, apos, 2);
    const SVec4 asphere[] = {{0, 50, 0, 20}};
    const SVariable varSphere = SVariable::InitSphereList(1, asphere, 1, 5.0f);
    const SVec4 abox[] = {{40, 10, -5, 1}, {60, 30, 5, 1}};
    const SVariable varBox = SVariable::InitBoxList(2, abox, 1, 2.0f);

    const struct
    {
        const char *pszName;
        const SVariable *pvar;
        SVec4 posFrom, pos;
        float dist;
    } acaseApproach[] = {
        {"positions: the nearer entry to the segment", &varPos, {-50, 10, 0, 1}, {150, 10, 0, 1}, 10.0f},
        {"positions: the segment's end", &varPos, {200, 0, 0, 1}, {130, 0, 0, 1}, 30.0f},
        {"spheres: less the radii", &varSphere, {-50, 0, 0, 1}, {50, 0, 0, 1}, 25.0f},
        {"spheres: crossing is 0", &varSphere, {0, 0, 0, 1}, {0, 100, 0, 1}, 0.0f},
        {"boxes: less the radius", &varBox, {0, 0, 0, 1}, {100, 0, 0, 1}, 8.0f},
        {"a short segment is its start", &varPos, {100, 40, 0, 1}, {100, 40.001f, 0, 1}, 40.0f},
    };
    for (const auto &c : acaseApproach) {
        float dist = -1.0f;
        ASSERT_TRUE(c.pvar->ClosestApproach(c.posFrom, c.pos, &dist)) << c.pszName;
        EXPECT_NEAR(dist, c.dist, 1e-3f) << c.pszName;
    }

    float angle;
    ASSERT_TRUE(varPos.TiltAngle({100, 0, 100, 1}, &angle));
    EXPECT_NEAR(angle, g_flPi / 4, kTolerance)
        << "straight above the second entry: the first is nearer level";
    ASSERT_TRUE(varPos.TiltAngle({200, 0, -100, 1}, &angle));
    EXPECT_NEAR(angle, std::atan2(-1.0f, 2.0f), kTolerance) << "signed";
    EXPECT_FALSE(varSphere.TiltAngle({0, 0, 0, 1}, &angle)) << "spheres have no eye";

    // Cover: the angle between the spot's heading and the line from the entry to it.
    ASSERT_TRUE(varPos.CoverHeadingAngle({5, 0, 0, 1}, 0.0f, &angle));
    EXPECT_NEAR(std::fabs(angle), g_flPi, kTolerance) << "the entry at the spot is too near to count";
    ASSERT_TRUE(varPos.CoverHeadingAngle({50, 0, 0, 1}, g_flPi, &angle));
    EXPECT_NEAR(std::fabs(angle), 0.0f, kTolerance) << "facing away from the second entry";
    const SVec4 posOnly[] = {{0, 0, 0, 1}};
    EXPECT_FALSE(SVariable::InitPosList(0, posOnly, 1).CoverHeadingAngle({5, 5, 0, 1}, 0.0f, &angle))
        << "no entry far enough";
}

// Cones lie in the plane about their apex: a point or a segment inside one's angle is at 0,
// else at its distance across the nearer edge (from the apex when behind it).
TEST(ScoringMeasures, ConesMeasureAcrossTheirNearerEdge)
{
    SVariable varCone = SVariable::InitEmpty(0);
    varCone.m_type = SCOREVARK_Cone;
    CScoringEngine::SVarEntry entry;
    entry.m_xform.row[3] = {0, 0, 50, 1};
    entry.m_radConeHalf = g_flPi / 4;
    varCone.m_aentry.push_back(entry);
    const float kEdge = 100.0f / std::sqrt(2.0f);

    const struct
    {
        const char *pszName;
        SVec4 pos;
        float dist;
        uint8_t bInside;
    } acasePoint[] = {
        {"inside the angle, far off and at another height", {5000, 3000, -400, 1}, 0.0f, 1},
        {"beyond the left edge", {0, 100, 0, 1}, kEdge, 0},
        {"beyond the right edge", {0, -100, 0, 1}, kEdge, 0},
        {"behind the apex", {-100, 0, 0, 1}, 100.0f, 0},
    };
    for (const auto &c : acasePoint) {
        float dist = -1.0f;
        ASSERT_TRUE(varCone.Distance(c.pos, false, &dist)) << c.pszName;
        EXPECT_NEAR(dist, c.dist, 1e-2f) << c.pszName;
        uint8_t bInside = 2;
        ASSERT_TRUE(varCone.FInsideBounds(c.pos, &bInside)) << c.pszName;
        EXPECT_EQ(bInside, c.bInside) << c.pszName;
    }

    const struct
    {
        const char *pszName;
        SVec4 posA, posB;
        float dist;
    } acaseSegment[] = {
        {"crossing the cone", {100, -300, 0, 1}, {100, 300, 0, 1}, 0.0f},
        {"beyond the left edge", {0, 100, 0, 1}, {-50, 100, 0, 1}, kEdge},
        {"beyond the right edge", {0, -100, 0, 1}, {-50, -100, 0, 1}, kEdge},
        {"crossing an edge", {0, 100, 0, 1}, {200, 100, 0, 1}, 0.0f},
    };
    for (const auto &c : acaseSegment) {
        float dist = -1.0f;
        ASSERT_TRUE(varCone.ClosestApproach(c.posA, c.posB, &dist)) << c.pszName;
        EXPECT_NEAR(dist, c.dist, 1e-1f) << c.pszName;
    }

    // The view heading angle is what lies beyond the half-angle.
    float angle = -1.0f;
    ASSERT_TRUE(varCone.ViewHeadingAngle({100, 100 * std::tan(g_flPi / 3), 0, 1}, &angle));
    EXPECT_NEAR(angle, g_flPi / 12, 1e-4f);
    ASSERT_TRUE(varCone.ViewHeadingAngle({-5, 5, 0, 1}, &angle));
    EXPECT_EQ(angle, 0.0f) << "on the apex";
    const SVec4 aposOnly[] = {{0, 0, 0, 1}};
    EXPECT_FALSE(SVariable::InitPosList(0, aposOnly, 1).ViewHeadingAngle({100, 0, 0, 1}, &angle))
        << "positions have no heading";
    SVariable varNone = SVariable::InitEmpty(1);
    varNone.m_type = SCOREVARK_Cone;
    EXPECT_EQ(varNone.ConePointDistance({0, 0, 0, 1}), FLT_MAX);
}

// VIEW_HEADING_ANGLE through the engine: a transform's heading with no half-angle scores the
// whole angle off it.
TEST(ScoringRules, ViewHeadingAngleScoresTheAngleOffTheHeading)
{
    SScoringFunctionSetData::SRule arule[] = {{0, 0, 0, 2, SCORERULEK_ViewHeadingAngle, 0, -1, 0}};
    SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << SCORERULEK_ViewHeadingAngle}};
    CLo *pset = PScoringSet(arule, 1, avardecl, 1);
    CBasic *pbasicEngine = nullptr;
    TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
    auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);
    pengine->SetVariable(SVariable::InitMat(0, g_xformIdentity, 0.0f));
    const SVec4 apos[] = {{-100, 100, 0, 1}, {100, 100, 0, 1}, {100, 0, 0, 1}};
    ASSERT_TRUE(pengine->RequestPositions(apos, 3, 3, 0));
    ASSERT_EQ(pengine->m_aresult.size(), 3u);
    EXPECT_NEAR(pengine->m_aresult[0].m_total, 0.0f, 1e-4f);
    EXPECT_NEAR(pengine->m_aresult[1].m_total, 2 * g_flPi / 4, 1e-4f);
    EXPECT_NEAR(pengine->m_aresult[2].m_total, 2 * 3 * g_flPi / 4, 1e-4f);
    DropObjectRef(&pbasicEngine);
    CLo::Destroy(pset);
    g_worldmgr.ReleaseDestroyedObjects();
}

// The heat rules read the variable's maps: the highest heat at the spot, or the highest or the
// summed heat on the way to it from the second variable's one entry, over all the maps.
TEST(ScoringRules, HeatRulesReadEveryMapOfTheVariable)
{
    CBasic *apbasicMap[2] = {};
    TakeObjectRef(&apbasicMap[0], PHeatMapNew({{0, 0, -100, 1}, {1000, 100, 100, 1}}, 100.0f, 0, HPP_Add));
    TakeObjectRef(&apbasicMap[1], PHeatMapNew({{0, 0, -100, 1}, {1000, 100, 100, 1}}, 100.0f, 0, HPP_Add));
    CHeatMap *apmap[2] = {static_cast<CHeatMap *>(apbasicMap[0]), static_cast<CHeatMap *>(apbasicMap[1])};
    apmap[0]->SetCell({150, 50, 0, 1}, 10);
    apmap[0]->SetCell({850, 50, 0, 1}, 40);
    apmap[1]->SetCell({150, 50, 0, 1}, 25);
    const SVec4 aposFrom[] = {{50, 50, 0, 1}};
    const SVec4 pos = {850, 50, 0, 1};
    const struct
    {
        const char *pszName;
        int32_t kind;
        int8_t ivarFirst;
        float total;
    } acase[] = {
        {"at the spot", SCORERULEK_HeatAtPoint, 0, 40.0f},
        {"highest on the way", SCORERULEK_HeatMaxAlongLine, 0, 40.0f},
        {"summed on the way", SCORERULEK_HeatSumAlongLine, 0, 75.0f},
        {"a position variable has no heat", SCORERULEK_HeatAtPoint, 1, 0.0f},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        SScoringFunctionSetData::SRule arule[] = {{0, 0, 0, 1, c.kind, c.ivarFirst, 1, 0}};
        SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << c.kind}, {1, 1 << c.kind}};
        CLo *pset = PScoringSet(arule, 1, avardecl, 2);
        CBasic *pbasicEngine = nullptr;
        TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
        auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);
        pengine->SetVariable(SVariable::InitHeatMapList(0, apmap, 2));
        pengine->SetVariable(SVariable::InitPosList(1, aposFrom, 1));
        ASSERT_NE(pengine->PFindUsableVariable(0), nullptr);
        ASSERT_TRUE(pengine->RequestPositions(&pos, 1, 1, 0));
        ASSERT_NE(pengine->PBest(), nullptr);
        EXPECT_NEAR(pengine->PBest()->m_total, c.total, 1e-3f);
        DropObjectRef(&pbasicEngine);
        CLo::Destroy(pset);
        g_worldmgr.ReleaseDestroyedObjects();
    }
    EXPECT_EQ(apbasicMap[0]->refcount, 1) << "the variables let their maps go";
    DropObjectRef(&apbasicMap[0]);
    DropObjectRef(&apbasicMap[1]);
}

// DIRECT_PATH walks the navigation grid from the variable's entries to each spot through the
// section kinds of the entry's movement level; positions only, objects and the like.
TEST(ScoringRules, DirectPathPaysWhereNoStraightWalkReachesTheSpot)
{
    g_pathmanager.LoadBlock(0, 0);
    g_pathmanager.AddSection(0, 1, {0, 0, 0, 1}, {990, 990, 0, 1});
    g_pathmanager.AddSection(2, 1, {1000, 0, 0, 1}, {1990, 990, 0, 1});
    SScoringFunctionSetData::SRule arule[] = {{5, 0, 0, 0, SCORERULEK_DirectPath, 0, -1, 1}};
    SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << SCORERULEK_DirectPath}};
    CLo *pset = PScoringSet(arule, 1, avardecl, 1);
    CBasic *pbasicEngine = nullptr;
    TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
    auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);
    const SVec4 aposEntry[] = {{1500, 500, 0, 1}, {100, 100, 0, 1}};
    pengine->SetVariable(SVariable::InitPosList(0, aposEntry, 2));
    const SVec4 apos[] = {{900, 900, 0, 1}, {1200, 100, 0, 1}, {100, 1200, 0, 1}};
    ASSERT_TRUE(pengine->RequestPositions(apos, 3, 3, 0, SPOTSEARCHK_PosIndexList));
    ASSERT_EQ(pengine->m_aresult.size(), 3u);
    EXPECT_EQ(pengine->m_aresult[0].m_iSource, 0) << "the second entry walks to it";
    EXPECT_EQ(pengine->m_aresult[0].m_total, 0.0f);
    EXPECT_EQ(pengine->m_aresult[1].m_total, 5.0f) << "into water";
    EXPECT_EQ(pengine->m_aresult[2].m_total, 5.0f) << "off the navigation";
    DropObjectRef(&pbasicEngine);
    CLo::Destroy(pset);
    g_worldmgr.ReleaseDestroyedObjects();
    g_pathmanager.Clear();
}

// The engine adds each rule kind's score for position candidates, which have no heading.
TEST(ScoringRules, EachKindScoresThroughTheEngine)
{
    const SVec4 aposFrom[] = {{-100, 30, 0, 1}};
    const SVec4 aposEntry[] = {{0, 0, 0, 1}};
    const struct
    {
        const char *pszName;
        SScoringFunctionSetData::SRule rule;
        SVec4 pos;
        float total;
    } acase[] = {
        {"approach beyond 10", {0, 10, 0, 1, SCORERULEK_ClosestApproach, 0, 1, 0}, {100, 30, 0, 1}, 20.0f},
        {"approach without its one start",
         {0, 10, 0, 1, SCORERULEK_ClosestApproach, 0, 2, 0},
         {100, 30, 0, 1},
         0.0f},
        {"tilt beyond 0.5",
         {0, 0.5f, 0, 2, SCORERULEK_TiltAngle, 0, -1, 0},
         {100, 0, -100, 1},
         2 * (g_flPi / 4 - 0.5f)},
        {"cover without a heading: the worse extreme",
         {0, 1, 0, 1, SCORERULEK_CoverHeadingAngle, 0, -1, 0},
         {100, 0, 0, 1},
         g_flPi - 1},
        {"in cover without a heading is not",
         {7, 0, 0, 0, SCORERULEK_InCover, 0, -1, 1},
         {100, 0, 0, 1},
         7.0f},
        {"not in cover without a heading", {7, 0, 0, 0, SCORERULEK_InCover, 0, -1, 0}, {100, 0, 0, 1}, 0.0f},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        SScoringFunctionSetData::SRule arule[] = {c.rule};
        SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << c.rule.m_kind}, {1, 1 << c.rule.m_kind}};
        CLo *pset = PScoringSet(arule, 1, avardecl, 2);
        CBasic *pbasicEngine = nullptr;
        TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
        auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);
        pengine->SetVariable(SVariable::InitPosList(0, aposEntry, 1));
        pengine->SetVariable(SVariable::InitPosList(1, aposFrom, 1));
        ASSERT_TRUE(pengine->RequestPositions(&c.pos, 1, 1, 0));
        ASSERT_NE(pengine->PBest(), nullptr);
        EXPECT_NEAR(pengine->PBest()->m_total, c.total, 1e-3f);
        DropObjectRef(&pbasicEngine);
        CLo::Destroy(pset);
        g_worldmgr.ReleaseDestroyedObjects();
    }
}

} // namespace

namespace {

// One definition scoring by distance from variable 0 and, with a penalty of 100, whether a spot
// is the previous best; engines are made for it with a reference.
struct SScoringSearchFixture : SWorldObjectsFixture
{
    CScoringEngine *Engine() { return m_engine.P(); }
    CLo *PObjectAt(float x)
    {
        CLo *plo = PSpawn(kcidSoData, ~0ull);
        static_cast<CXo *>(plo)->SetPosWorld({x, 0, 0, 1});
        return plo;
    }
    // Runs a wait-mode-2 search to its end through the frame passes, with a thread waiting for
    // a list; the list delivered.
    CSpliceList *PListDelivered(const std::function<bool()> &request)
    {
        CSpliceThread *pthread = PSpliceThreadNew();
        pthread->AddRef();
        pthread->WaitOn(Engine());
        CSpliceList *plist = nullptr;
        pthread->m_pvDelivery = &plist;
        pthread->m_vkDelivery = kVarkList;
        request();
        for (int i = 0; i < 10 && Engine()->m_state < CScoringEngine::kstateSucceeded; ++i)
            CScoringEngine::UpdateEarly();
        pthread->Abort();
        pthread->Release();
        return plist;
    }

    SScoringFunctionSetData::SRule m_arule[2] = {{0, 0, 0, 1, SCORERULEK_Distance, 0, -1, 0},
                                                 {100, 0, 0, 0, SCORERULEK_PreviousBestResult, -1, -1, 1}};
    SScoringFunctionSetData::SVarDecl m_avardecl[1] = {{0, 1 << SCORERULEK_Distance}};
    SEngineAtOrigin m_engine{m_arule, 2, m_avardecl, 1};
};

using ScoringSearch = SScoringSearchFixture;

} // namespace

TEST_F(ScoringSearch, ObjectKindsRankTheObjectsAndTheNextSearchPrefersThePreviousBest)
{
    CLo *aplo[] = {PObjectAt(30), PObjectAt(10), nullptr, PObjectAt(20)};
    CBasic *apbasic[] = {aplo[0], aplo[1], aplo[2], aplo[3]};
    ASSERT_TRUE(Engine()->RequestObjects(apbasic, 4, 2, nullptr, 0, SPOTSEARCHK_Xo));
    ASSERT_EQ(Engine()->m_aresult.size(), 2u);
    EXPECT_EQ(Engine()->PCandidateObject(Engine()->PBest()->m_iSource), aplo[1]);
    EXPECT_NEAR(Engine()->m_aresult[0].m_total, 10.0f, 1e-3f) << "without a previous best the rule scores nothing";

    ASSERT_TRUE(Engine()->RequestObjects(apbasic, 4, 3, nullptr, 0, SPOTSEARCHK_XoList));
    std::vector<long> atotal;
    for (const CScoringEngine::SResult &result : Engine()->m_aresult)
        atotal.push_back(std::lround(result.m_total));
    EXPECT_EQ(atotal, (std::vector<long>{10, 120, 130})) << "the previous best's object is free of it";

    // Positions match the previous best by place when it had no object.
    const SVec4 apos[] = {{5, 0, 0, 1}, {50, 0, 0, 1}};
    ASSERT_TRUE(Engine()->RequestPositions(apos, 2, 2, 0, SPOTSEARCHK_PosIndexList));
    EXPECT_NEAR(Engine()->PBest()->m_total, 105.0f, 1e-3f) << "the previous best had an object";
    const SVec4 aposNear[] = {{50, 0, 0, 1}, {5.00001f, 0, 0, 1}};
    ASSERT_TRUE(Engine()->RequestPositions(aposNear, 2, 2, 0, SPOTSEARCHK_PosIndexList));
    EXPECT_EQ(Engine()->PBest()->m_iSource, 1);
    EXPECT_NEAR(Engine()->PBest()->m_total, 5.0f, 1e-4f);

    EXPECT_FALSE(Engine()->RequestObjects(&apbasic[2], 1, 2, nullptr, 0)) << "no object to score";
    EXPECT_EQ(Engine()->m_state, CScoringEngine::kstateFailed);
}

TEST_F(ScoringSearch, AWaitingScriptGetsTheKindsListOrAnEmptyOneOnFailure)
{
    CLo *aplo[] = {PObjectAt(30), PObjectAt(10), PObjectAt(20)};
    CBasic *apbasic[] = {aplo[0], aplo[1], aplo[2]};
    const SVec4 apos[] = {{7, 0, 0, 1}, {3, 0, 0, 1}};
    const struct
    {
        const char *pszName;
        std::function<bool(CScoringEngine *)> request;
        vark vkElement;
        std::vector<int64_t> aexpected; // indices, object x or position x
    } acase[] = {
        {"objects", [&](CScoringEngine *p) { return p->RequestObjects(apbasic, 3, 2, nullptr, 2); }, kVarkObject, {10, 20}},
        {"object indices", [&](CScoringEngine *p) { return p->RequestObjects(apbasic, 3, 3, nullptr, 2, SPOTSEARCHK_XoIndexList); }, kVarkInt, {1, 2, 0}},
        {"positions", [&](CScoringEngine *p) { return p->RequestPositions(apos, 2, 2, 2); }, kVarkPoint, {3, 7}},
        {"position indices", [&](CScoringEngine *p) { return p->RequestPositions(apos, 2, 2, 2, SPOTSEARCHK_PosIndexList); }, kVarkInt, {1, 0}},
        {"a failed request", [&](CScoringEngine *p) { return p->RequestPositions(apos, 0, 2, 2); }, kVarkPoint, {}},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        CSpliceList *plist = PListDelivered([&] { return c.request(Engine()); });
        ASSERT_NE(plist, nullptr);
        EXPECT_EQ(plist->kind, c.vkElement);
        std::vector<int64_t> avalue;
        for (int i = 0; i < plist->count; ++i) {
            if (c.vkElement == kVarkInt)
                avalue.push_back(*static_cast<const int32_t *>(plist->PvAt(i)));
            else if (c.vkElement == kVarkPoint)
                avalue.push_back(std::lround(static_cast<const SVec4 *>(plist->PvAt(i))->x));
            else
                avalue.push_back(std::lround(PXo(*static_cast<CLo *const *>(plist->PvAt(i)))->GetPosWorld().x));
        }
        EXPECT_EQ(avalue, c.aexpected);
        plist->Release();
    }
}

namespace {

// A wall across the x axis from 40 to 60 in the physics query world, and a definition scoring
// by distance from variable 0 plus a sight rule from variable 0 to a spot's occupant (variable 1).
struct SScoringSightFixture : SWorldObjectsFixture
{
    SScoringSightFixture()
    {
        m_wall.AddBox({40, -10, -10, 1}, {60, 10, 10, 1});
        PSpawnBody(m_wall.PBuild(), {0, 0, 0, 1});
        g_worldmgr.m_xp.RefitTree();
    }
    ~SScoringSightFixture() override
    {
        DestroyAll();
        g_worldmgr.m_xp.RefitTree();
    }

    // The totals of a search of the positions, best first.
    std::vector<long> Totals(uint8_t bExpected, const std::vector<SVec4> &apos)
    {
        SScoringFunctionSetData::SRule arule[] = {{0, 0, 0, 1, SCORERULEK_Distance, 0, -1, 0},
                                                  {1000, 0, 0, 0, SCORERULEK_SightToHead, 0, 1, bExpected}};
        SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << SCORERULEK_Distance | 1 << SCORERULEK_SightToHead},
                                                        {1, 1 << SCORERULEK_SightToHead}};
        CLo *pset = PScoringSet(arule, 2, avardecl, 2, 1 << SCORERULEK_Distance | 1 << SCORERULEK_SightToHead);
        CBasic *pbasicEngine = nullptr;
        TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
        auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);
        const SVec4 aposOrigin[] = {{0, 0, 0, 1}};
        pengine->SetVariable(SVariable::InitPosList(0, aposOrigin, 1));
        pengine->SetVariable(SVariable::InitPosList(1, aposOrigin, 1));
        EXPECT_TRUE(pengine->RequestPositions(apos.data(), int(apos.size()), int(apos.size()), m_mode));
        // Over frames: the sight rays are queued in one early pass, cast in the world update and
        // taken in by the late pass.
        for (int i = 0; i < 10 && pengine->m_state < CScoringEngine::kstateSucceeded; ++i) {
            CScoringEngine::UpdateEarly();
            m_cQueuedMax = std::max(m_cQueuedMax, g_worldmgr.m_xp.CQueuedQuery());
            g_worldmgr.m_xp.ProcessQueuedBundles();
            CScoringEngine::UpdateLate();
        }
        EXPECT_EQ(pengine->m_state, CScoringEngine::kstateSucceeded);
        std::vector<long> atotal;
        for (const CScoringEngine::SResult &result : pengine->m_aresult)
            atotal.push_back(std::lround(result.m_total));
        DropObjectRef(&pbasicEngine);
        CLo::Destroy(pset);
        g_worldmgr.ReleaseDestroyedObjects();
        return atotal;
    }

    int32_t m_mode = 0;
    int m_cQueuedMax = 0;
    SPhysSetDefBuilder m_wall;
};

using ScoringSight = SScoringSightFixture;

} // namespace

TEST_F(ScoringSight, ResultsSharingARayAreBlockedOnlyBeyondTheHit)
{
    // (30, 0) and (100, 0) share one ray, which the wall stops at 40.
    const std::vector<SVec4> apos = {{100, 0, 0, 1}, {30, 0, 0, 1}, {100, 100, 0, 1}};
    EXPECT_EQ(Totals(1, apos), (std::vector<long>{30, 141, 1100})) << "must be seen";
    EXPECT_EQ(Totals(0, apos), (std::vector<long>{100, 1030, 1141})) << "must be hidden";
}

// Searches over frames queue their rays to the physics query world and score as the inline ones
// once the world update has cast them; an abort while they wait takes them back.
TEST_F(ScoringSight, QueuedRaysAreAnsweredInTheWorldUpdateAndGoWithAnAbort)
{
    m_mode = 1;
    const std::vector<SVec4> apos = {{100, 0, 0, 1}, {30, 0, 0, 1}, {100, 100, 0, 1}};
    EXPECT_EQ(Totals(1, apos), (std::vector<long>{30, 141, 1100}));
    EXPECT_EQ(m_cQueuedMax, 1) << "one batch for the one sight rule";
    EXPECT_EQ(g_worldmgr.m_xp.CQueuedQuery(), 0);

    SScoringFunctionSetData::SRule arule[] = {{1000, 0, 0, 0, SCORERULEK_SightToHead, 0, 0, 1}};
    SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << SCORERULEK_SightToHead}};
    CLo *pset = PScoringSet(arule, 1, avardecl, 1, 1 << SCORERULEK_SightToHead);
    CBasic *pbasicEngine = nullptr;
    TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
    auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);
    const SVec4 aposOrigin[] = {{0, 0, 0, 1}};
    pengine->SetVariable(SVariable::InitPosList(0, aposOrigin, 1));
    ASSERT_TRUE(pengine->RequestPositions(apos.data(), 3, 3, 1));
    CScoringEngine::UpdateEarly();
    CScoringEngine::UpdateEarly();
    ASSERT_EQ(pengine->m_state, 4);
    CScoringEngine::UpdateLate();
    EXPECT_EQ(pengine->m_state, 4) << "waits for its rays";
    ASSERT_EQ(g_worldmgr.m_xp.CQueuedQuery(), 1);
    pengine->Abort();
    EXPECT_EQ(pengine->m_state, CScoringEngine::kstateFailed);
    EXPECT_EQ(g_worldmgr.m_xp.CQueuedQuery(), 0);
    DropObjectRef(&pbasicEngine);
    CLo::Destroy(pset);
    g_worldmgr.ReleaseDestroyedObjects();
}

TEST_F(ScoringSight, ResultsBeyondTheRaysABatchCanHoldPayThePenalty)
{
    std::vector<SVec4> apos;
    for (int i = 0; i < 70; ++i) {
        const float a = 3.0f + float(i) * 0.04f; // behind the viewer, away from the wall
        apos.push_back({5000.0f * std::cos(a), 5000.0f * std::sin(a), 0, 1});
    }
    const std::vector<long> atotal = Totals(1, apos);
    EXPECT_EQ(std::count(atotal.begin(), atotal.end(), 6000L), 6) << "64 rays, six results without one";
    EXPECT_EQ(std::count(atotal.begin(), atotal.end(), 5000L), 64);
}

namespace {

// Positions scored by one rule over variable 0, which holds the object; the totals in order.
std::vector<float> TotalsForObject(const SScoringFunctionSetData::SRule &rule, CBasic *pbasic,
                                   const std::vector<SVec4> &apos)
{
    SScoringFunctionSetData::SRule arule[] = {rule};
    SScoringFunctionSetData::SVarDecl avardecl[] = {{0, 1 << rule.m_kind}};
    CLo *pset = PScoringSet(arule, 1, avardecl, 1);
    CBasic *pbasicEngine = nullptr;
    TakeObjectRef(&pbasicEngine, PScoringEngineNew(static_cast<CScoringFunctionSet *>(pset)));
    auto *pengine = static_cast<CScoringEngine *>(pbasicEngine);
    pengine->SetVariable(SVariable::InitXo(0, pbasic, 0.0f));
    std::vector<float> atotal;
    for (const SVec4 &pos : apos) {
        EXPECT_TRUE(pengine->RequestPositions(&pos, 1, 1, 0));
        atotal.push_back(pengine->PBest() ? pengine->PBest()->m_total : -1.0f);
    }
    DropObjectRef(&pbasicEngine);
    CLo::Destroy(pset);
    g_worldmgr.ReleaseDestroyedObjects();
    return atotal;
}

using ScoringHero = SWorldObjectsFixture;

} // namespace

TEST_F(ScoringHero, AHerosHeadingAngleAndGrassAroundASpot)
{
    constexpr int32_t kcidHeroData = 725;
    CLo *phero = PSpawn(kcidHeroData, ~0ull);
    CLo *pso = PSpawn(kcidSoData, ~0ull);
    const std::vector<SVec4> apos = {{100, 0, 0, 1}, {100, 100, 0, 1}, {-100, 0, 0, 1}};
    const SScoringFunctionSetData::SRule ruleHeading = {0, 0, 0, 1, SCORERULEK_HeadingAngle, 0, -1, 0};
    const std::vector<float> atotal = TotalsForObject(ruleHeading, phero, apos);
    ASSERT_EQ(atotal.size(), 3u);
    EXPECT_NEAR(atotal[0], 0.0f, kTolerance);
    EXPECT_NEAR(atotal[1], g_flPi / 4, kTolerance);
    EXPECT_NEAR(atotal[2], g_flPi, kTolerance) << "without a view the hero looks where it faces";
    EXPECT_EQ(TotalsForObject(ruleHeading, pso, apos), (std::vector<float>{0, 0, 0})) << "only heroes look";

    // Flat ground: a spot more than 75 below it hides in the grass.
    SPhysGenHeightField field;
    PhysGenHeightField(0, 0, 3, 3, [](float, float) { return 0.0f; }, field);
    field.aryMaterial.assign(9, uint8_t(5 << 2));
    field.arySurfaceMaterial = {0, 0, 0, 0, 0, 17};
    field.Bind();
    const SScoringFunctionSetData::SRule ruleGrass = {9, 0, 0, 0, SCORERULEK_StealthGrass, -1, -1, 1};
    phystest::CActiveTerrain terrain(field);
    const float zGround = terrain.m_terrain.GetSurfaceOffset({10, 5, 0, 1}).x;
    const std::vector<SVec4> aposGrass = {{10, 5, zGround - 100, 1}, {10, 5, zGround - 50, 1}};
    EXPECT_EQ(TotalsForObject(ruleGrass, pso, aposGrass), (std::vector<float>{0, 9}));
    CTerrain *pterrainActive = g_pterrain;
    g_pterrain = nullptr;
    EXPECT_EQ(TotalsForObject(ruleGrass, pso, aposGrass), (std::vector<float>{9, 9})) << "no terrain";
    g_pterrain = pterrainActive;
}

namespace {

// Registry spots around the origin, scored by their distance from it.
struct SScoringSpotsFixture : ::testing::Test
{
    SScoringSpotsFixture()
    {
        g_awarecellset.Allocate();
        for (const SAwareSpotPos &spot : m_aspot)
            g_awarecellset.Insert(spot);
    }
    ~SScoringSpotsFixture() override { g_awarecellset.ReleaseAll(); }
    CScoringEngine *Engine() { return m_engine.P(); }
    std::vector<long> Totals()
    {
        std::vector<long> atotal;
        for (const CScoringEngine::SResult &result : Engine()->m_aresult)
            atotal.push_back(std::lround(result.m_total));
        return atotal;
    }

    const SAwareSpotPos m_aspot[5] = {{100, 100, 0, 7, 0.0f, -1, 0},
                                      {2600, 0, 0, 7, 0.0f, -1, 0},
                                      {-2400, 0, 0, 7, 1.5f, 3, 1}, // a provider's, with its heading
                                      {100, 6000, 0, 7, 0.0f, -1, 0},
                                      {300, 0, 500, 7, 0.0f, -1, 0}};
    SScoringFunctionSetData::SRule m_arule[1] = {{0, 0, 0, 1, SCORERULEK_Distance, 0, -1, 0}};
    SScoringFunctionSetData::SVarDecl m_avardecl[1] = {{0, 1 << SCORERULEK_Distance}};
    SEngineAtOrigin m_engine{m_arule, 1, m_avardecl, 1};
};

using ScoringSpots = SScoringSpotsFixture;

} // namespace

TEST_F(ScoringSpots, TheBoxsRegistrySpotsCompeteWithThePositionsAndThePreviousBest)
{
    const SVec4 posMin = {-5000, -5000, -100, 1}, posMax = {5000, 5000, 100, 1};
    const SVec4 apos[] = {{50, 0, 0, 1}};
    ASSERT_TRUE(Engine()->RequestSpots(posMin, posMax, apos, 1, 3, 0));
    EXPECT_EQ(Totals(), (std::vector<long>{50, 141, 2400})) << "outside the box: too far up, too far out";
    const CScoringEngine::SResult &resultProvider = Engine()->m_aresult[2];
    EXPECT_EQ(resultProvider.m_iSource, -1);
    EXPECT_EQ(uint32_t(resultProvider.m_idBlock), SAwareCellSet::CellKey(-2400, 0));
    EXPECT_EQ(resultProvider.m_grf, 1) << "a provider's spot has its heading";
    EXPECT_EQ(resultProvider.m_heading, 1.5f);

    // No positions: the previous best still competes.
    ASSERT_TRUE(Engine()->RequestSpots(posMin, posMax, nullptr, 0, 2, 0));
    EXPECT_EQ(Totals(), (std::vector<long>{50, 141}));
    ASSERT_TRUE(Engine()->RequestSpots({1000, -1000, -100, 1}, {4000, 1000, 100, 1}, nullptr, 0, 2, 0));
    EXPECT_EQ(Totals(), (std::vector<long>{50, 2600})) << "only the block east of the origin";

    EXPECT_FALSE(Engine()->RequestSpots(posMax, posMin, apos, 1, 2, 0)) << "an inverted box";
    EXPECT_FALSE(Engine()->RequestSpots({0, 0, 0, 1}, {10, 10, 0, 1}, apos, 1, 2, 0)) << "a flat box";
}

TEST_F(ScoringSpots, BlocksAreBoundedByTheirNearestPointSoAFarPositionHidesNoNearerSpot)
{
    const SVec4 apos[] = {{4900, 0, 0, 1}};
    ASSERT_TRUE(Engine()->RequestSpots({-5000, -1000, -100, 1}, {5000, 1000, 100, 1}, apos, 1, 1, 0));
    EXPECT_EQ(Totals(), (std::vector<long>{141}));
    EXPECT_EQ(Engine()->PBest()->m_idBlock, int32_t(SAwareCellSet::CellKey(100, 100)));
}

TEST_F(ScoringSpots, ASearchOverFramesChecksAtItsEndThatItsSpotsStillStandOnTheNavigation)
{
    g_pathmanager.LoadBlock(0, 0);
    const SPoolHandle hsection = g_pathmanager.AddSection(0, 1, {0, 0, 0, 1}, {1000, 1000, 0, 1});
    g_awarecellset.Insert({100, 100, 0, hsection, 0.0f, -1, 0});
    SEngineAtOrigin engine(m_arule, 1, m_avardecl, 1, /*walkable from the self variable*/ 1);
    for (const bool fNavigationGoes : {false, true}) {
        SCOPED_TRACE(fNavigationGoes ? "the navigation goes meanwhile" : "the navigation stays");
        ASSERT_TRUE(engine.P()->RequestSpots({0, 0, -100, 1}, {1000, 1000, 100, 1}, nullptr, 0, 1, 1));
        CScoringEngine::UpdateEarly();
        EXPECT_EQ(engine.P()->m_state, 6) << "scored";
        if (fNavigationGoes)
            g_pathmanager.Clear();
        CScoringEngine::UpdateEarly();
        EXPECT_EQ(engine.P()->m_state, fNavigationGoes ? CScoringEngine::kstateFailed : CScoringEngine::kstateSucceeded);
    }
    g_pathmanager.Clear();
}
