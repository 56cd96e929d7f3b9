#include "ne/core/allocstack.h"
#include "ne/core/jobdep.h"
#include "ne/core/scratchary.h"
#include "tests/ne/render/visscene.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using vistest::SProgramWriter;

// One instance at (0, 100, 0) in front of the camera with a program written by the test.
struct SOneInstance : testing::Test
{
    SProgramWriter w;
    CGlobSet inst;
    SXform xf = g_xformIdentity;
    SGlobSetModel model = {};
    uint32_t aFadeSlot[4] = {};
    uint16_t aOverride[2] = {};
    uint8_t abOverrideLevel[3] = {0, 10, 255};
    CRenderView view;
    SViewJobData data;

    SOneInstance()
    {
        xf.row[3] = {0, 100, 0, 1};
        inst.m_bFlags = kfGlobSetRenderable;
        inst.m_pmodel = &model;
        inst.m_aFadeSlot = aFadeSlot;
        inst.m_cFadeSlot = 4;
        inst.m_aLodOverride = aOverride;
        inst.m_cLodOverride = 2;
        vistest::SetFrustum(&view);
        vistest::InitJobData(&data, &view, nullptr, 2);
        data.screenFactor = 0.0f;
        g_maincameraview.abOverrideLevel = abOverrideLevel;
        g_maincameraview.cOverrideLevel = 3;
    }
    ~SOneInstance() override { g_maincameraview = SMainCameraView(); }

    // The main stream is [0, cbMain); ranges follow it.
    std::vector<SVisiblePart> Run(size_t cbMain, bool *pfOk = nullptr)
    {
        model.axform = &xf;
        model.cXform = 1;
        model.pbVis = w.ab.data();
        model.cbVis = uint32_t(w.ab.size());
        model.aprog[0] = {0, uint32_t(cbMain)};
        model.aprog[2] = {0, uint32_t(cbMain)};
        CAllocStackFrame frame;
        CScratchAry<SVisiblePart> apart(16);
        const bool fOk = FCullInstance(data, &inst, &apart);
        if (pfOk)
            *pfOk = fOk;
        return std::vector<SVisiblePart>(apart.begin(), apart.end());
    }
    // A byte-3 LOD switch over leaves 1 (near) and 2 (far) in the main view's fading, the
    // instance moved out of its range; the main stream's size.
    size_t FadingSwitchOutOfRange(uint32_t slot)
    {
        data.viewKind = 0;
        g_maincameraview.frame = 50;
        g_maincameraview.fadeStep = 10;
        aFadeSlot[0] = slot;
        const size_t ibSwitch = w.Lod(VISNODEK_LodSwitch, 3, -1, 0);
        const size_t cbMain = w.ab.size();
        w.Leaf(1);
        w.Leaf(2);
        w.SetNear(ibSwitch, cbMain, 4);
        w.SetFar(ibSwitch, cbMain + 4, 4);
        xf.row[3] = {0, 300, 0, 1};
        return cbMain;
    }
    static std::vector<int> Meshes(const std::vector<SVisiblePart> &apart)
    {
        std::vector<int> a;
        for (const SVisiblePart &part : apart)
            a.push_back(int(part.iSlot));
        return a;
    }
};

TEST_F(SOneInstance, MissingOrEmptyProgramEmitsNothing)
{
    w.Leaf(1);
    data.viewKind = 7; // program kind 0
    model.aprog[0] = {0, 0};
    model.axform = &xf;
    model.cXform = 1;
    model.pbVis = w.ab.data();
    model.cbVis = uint32_t(w.ab.size());
    CAllocStackFrame frame;
    CScratchAry<SVisiblePart> apart(4);
    EXPECT_TRUE(FCullInstance(data, &inst, &apart));
    EXPECT_EQ(apart.C(), 0);
}

TEST_F(SOneInstance, CulledBoxSkipsExactlyItsSubtree)
{
    const size_t ibOut = w.Box(-100, 1); // far behind the camera
    w.Leaf(1);
    w.Leaf(2);
    w.CloseBox(ibOut);
    w.Leaf(3);
    const size_t ibIn = w.Box(0, 2);
    w.Leaf(4);
    w.CloseBox(ibIn);
    EXPECT_EQ(Meshes(Run(w.ab.size())), (std::vector<int>{3, 4}));
}

TEST_F(SOneInstance, CulledBoxRangePushesNothingAndVisibleOneRunsAfterTheStream)
{
    const size_t ibOut = w.BoxRange(-100, 1);
    const size_t ibIn = w.BoxRange(0, 1);
    w.Leaf(9);
    const size_t cbMain = w.ab.size();
    const size_t ibRange = w.ab.size();
    w.Leaf(1);
    w.SetBoxRange(ibOut, ibRange, 4);
    w.SetBoxRange(ibIn, ibRange, 4);
    EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{9, 1}));
}

TEST_F(SOneInstance, BoxTestsSizeScreenSizeAndOcclusion)
{
    const size_t ibBox = w.Box(0, 1);
    w.Leaf(1);
    w.CloseBox(ibBox);
    const size_t cb = w.ab.size();
    EXPECT_EQ(Run(cb).size(), 1u);
    data.sizeMin = 13.0f; // diagonal squared of a 2-unit cube is 12
    EXPECT_TRUE(Run(cb).empty());
    data.sizeMin = 0.0f;
    data.screenFactor = 12.0f / (100.0f * 100.0f) * 1.01f;
    EXPECT_TRUE(Run(cb).empty());
    data.screenFactor = 12.0f / (100.0f * 100.0f) * 0.99f;
    EXPECT_EQ(Run(cb).size(), 1u);
    data.screenFactor = 0.0f;

    std::vector<SVec4> aCell(4, SVec4{50, 50, 50, 50}); // occluders at depth 50 everywhere
    SOcclusionGrid grid = {aCell.data(), 3, 3, 1, {{2, 0, 0, 0}, {2, 2, 1, 1}, {0, -2, 0, 0}, {0, 0, 0, 0}},
                           {0, 0, 0, 1}};
    data.pgrid = &grid;
    EXPECT_TRUE(Run(cb).empty());
    for (SVec4 &v : aCell)
        v = {500, 500, 500, 500};
    EXPECT_EQ(Run(cb).size(), 1u);
}

TEST_F(SOneInstance, LodBytesAtOrAboveTheLimitAreInRangeWithoutDistance)
{
    // A switch of LOD byte 254 is always near; inside it a byte-3 switch (distance 178) would be
    // far at 100 units, but the limit it inherits is 254, so it is tested by distance.
    const size_t ibOuter = w.Lod(VISNODEK_LodSwitch, 254, -1, 0);
    const size_t cbMain = w.ab.size();
    const size_t ibInner = w.Lod(VISNODEK_LodSwitch, 3, -1, 0);
    const size_t cbInner = w.ab.size() - ibInner;
    const size_t ibNear = w.ab.size();
    w.Leaf(1);
    const size_t ibFar = w.ab.size();
    w.Leaf(2);
    w.SetNear(ibOuter, ibInner, cbInner);
    w.SetFar(ibOuter, ibFar, 4);
    w.SetNear(ibInner, ibNear, 4);
    w.SetFar(ibInner, ibFar, 4);
    EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{1})); // 100^2 < 3^4 * 393.6 = 31884
    xf.row[3] = {0, 300, 0, 1};
    EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{2}));
    // An enclosing limit at or below the node's byte puts it in range without the distance.
    w.ab[ibOuter + 1] = 3;
    EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{2}));
}

TEST_F(SOneInstance, OverrideForcesTheFarSideAndSkipsOverrideLeaves)
{
    const size_t ibSwitch = w.Lod(VISNODEK_LodSwitch, 254, 1, 0);
    w.LeafOverride(7, 1, 10);
    w.LeafOverride(8, 1, 11);
    const size_t cbMain = w.ab.size();
    const size_t ibNear = w.ab.size();
    w.Leaf(1);
    const size_t ibFar = w.ab.size();
    w.Leaf(2);
    w.SetNear(ibSwitch, ibNear, 4);
    w.SetFar(ibSwitch, ibFar, 4);
    EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{7, 8, 1}));
    aOverride[1] = 1; // level 10: bytes up to 10 are forced far
    EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{8, 1}));
    aOverride[1] = 2; // level 255 forces everything
    EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{2}));
}

TEST_F(SOneInstance, GatesOpenOrForceTheFarSide)
{
    uint32_t aBit[1] = {0x2};
    SVisGateRecord agate[2] = {{0}, {3}};
    g_maincameraview.aStateBit = aBit;
    g_maincameraview.cStateBit = 32;
    g_maincameraview.aGate = agate;
    g_maincameraview.cGate = 2;
    const struct
    {
        uint8_t type;
        uint16_t iGate;
        int iMesh;
    } kaCase[] = {
        {VISNODEK_BitGatedSwitch, 1, 1},
        {VISNODEK_BitGatedSwitch, 0, 2},
        {VISNODEK_RecordGatedSwitch, 1, 1},
        {VISNODEK_RecordGatedSwitch, 0, 2},
    };
    for (const auto &c : kaCase) {
        w.ab.clear();
        const size_t ib = w.Lod(c.type, 254, -1, 0, c.iGate);
        const size_t cbMain = w.ab.size();
        w.Leaf(1);
        w.Leaf(2);
        w.SetNear(ib, cbMain, 4);
        w.SetFar(ib, cbMain + 4, 4);
        EXPECT_EQ(Meshes(Run(cbMain)), (std::vector<int>{c.iMesh})) << int(c.type) << " " << c.iGate;
    }
}

TEST_F(SOneInstance, FullStackDropsFurtherRangesAndGoesOn)
{
    for (int i = 0; i < 400; ++i)
        w.BoxRange(0, 1);
    w.Leaf(9);
    const size_t cbMain = w.ab.size();
    w.Leaf(1);
    for (int i = 0; i < 400; ++i)
        w.SetBoxRange(size_t(i) * 16, cbMain, 4);
    bool fOk = false;
    const std::vector<SVisiblePart> apart = Run(cbMain, &fOk);
    EXPECT_TRUE(fOk);
    ASSERT_EQ(apart.size(), 385u);
    EXPECT_EQ(apart[0].iSlot, 9u);
}

TEST_F(SOneInstance, CrossFadeDrawsBothSidesWithComplementaryFade)
{
    // Updated last frame and fully shown: the switch starts fading toward the far side.
    const std::vector<SVisiblePart> apart = Run(FadingSwitchOutOfRange(49u));
    // The far range was pushed last, so it runs first.
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_EQ(apart[0].iSlot, 2u);
    EXPECT_EQ(uint8_t(apart[0].bFade), uint8_t(10 + 130));
    EXPECT_EQ(apart[1].iSlot, 1u);
    EXPECT_EQ(apart[1].bFade, 10);
    EXPECT_EQ(aFadeSlot[0], 50u | 10u << 24);
}

TEST_F(SOneInstance, FadeRestartsWithoutTransitionWhenSkippedAFrame)
{
    // Last updated long ago, mid-fade.
    EXPECT_EQ(Meshes(Run(FadingSwitchOutOfRange(40u | 60u << 24))), (std::vector<int>{2}));
    EXPECT_EQ(aFadeSlot[0], 50u | 126u << 24);
}

TEST_F(SOneInstance, MalformedProgramsStopWithoutReadingPastTheirData)
{
    const struct
    {
        const char *pszName;
        void (*pfnWrite)(SProgramWriter &w);
        size_t cbMain; // 0: the whole data
    } kaCase[] = {
        {"unknown node type",
         [](SProgramWriter &w) {
             w.Leaf(1);
             w.Node(2, 4);
             w.Leaf(2);
         },
         0},
        {"type above 11",
         [](SProgramWriter &w) {
             w.Leaf(1);
             w.Node(200, 4);
         },
         0},
        {"node past the end",
         [](SProgramWriter &w) {
             w.Leaf(1);
             w.ab.push_back(VISNODEK_LodSwitch);
         },
         0},
        {"subtree past the end",
         [](SProgramWriter &w) {
             w.Leaf(1);
             w.Put<uint16_t>(w.Box(0, 1) + 2, 500);
         },
         0},
        {"range past the data",
         [](SProgramWriter &w) {
             w.Leaf(1);
             w.SetBoxRange(w.BoxRange(0, 1), 4, 400);
         },
         0},
        {"range before the data",
         [](SProgramWriter &w) {
             w.Leaf(1);
             const size_t ib = w.Lod(VISNODEK_LodSwitch, 254, -1, 0);
             w.Put<int32_t>(ib + 20, -1000);
             w.Put<uint16_t>(ib + 16, 4);
         },
         0},
        {"override index past the table",
         [](SProgramWriter &w) {
             w.Leaf(1);
             w.LeafOverride(2, 5, 0);
         },
         0},
    };
    for (const auto &c : kaCase) {
        w.ab.clear();
        c.pfnWrite(w);
        bool fOk = true;
        const std::vector<SVisiblePart> apart = Run(c.cbMain ? c.cbMain : w.ab.size(), &fOk);
        EXPECT_FALSE(fOk) << c.pszName;
        EXPECT_EQ(Meshes(apart), (std::vector<int>{1})) << c.pszName;
    }
}

TEST(ViewCulling, JobSubmitsForTheViewKindsSlotAndReleasesDependencies)
{
    vistest::SScene scene;
    scene.Build(40, 7);
    const struct
    {
        int viewKind;
        int passSlot;
    } kaCase[] = {{2, 20}, {4, 33}, {7, -1}};
    for (const auto &c : kaCase) {
        CRenderView view;
        vistest::SetFrustum(&view);
        view.m_passSlot = 33;
        SViewJobData data;
        vistest::InitJobData(&data, &view, nullptr, c.viewKind);
        data.bSkip = 0;
        CJobDependency dep;
        dep.AddCount(1);
        data.apdep[0] = &dep;
        data.cDep = 1;
        ViewCullingJob(&data);
        EXPECT_EQ(dep.m_cRef.load(), 0);
        ASSERT_EQ(view.m_apacket.size(), 1u) << c.viewKind;
        for (const SVisiblePartItem &item : view.m_apacket[0]) {
            EXPECT_EQ(item.passSlot, c.passSlot);
            EXPECT_FALSE(item.part.pinst->m_fHidden);
        }
    }
}

// Many copies on the workers give exactly what one copy gives alone, instance by instance in
// list order and each instance's parts in program order; the fades end the same way too.
TEST(ViewCulling, WorkersEmitExactlyTheSingleThreadedReferenceRecords)
{
    vistest::SScene scene;
    g_maincameraview.frame = 1000;
    g_maincameraview.fadeStep = 9;
    scene.Build(10000, 147);
    for (int viewKind : {0, 2}) {
        for (bool fGrid : {false, true}) {
            const std::vector<uint32_t> aSlotBefore = scene.FadeSlots();

            CRenderView viewRef;
            vistest::SetFrustum(&viewRef);
            SViewJobData dataRef;
            vistest::InitJobData(&dataRef, &viewRef, fGrid ? &scene.m_grid : nullptr, viewKind);
            ViewCullingJob(&dataRef);
            ASSERT_EQ(viewRef.m_apacket.size(), 1u);
            const std::vector<SVisiblePartItem> &aRef = viewRef.m_apacket[0];
            const std::vector<uint32_t> aSlotRef = scene.FadeSlots();
            scene.SetFadeSlots(aSlotBefore);

            CRenderView view;
            vistest::SetFrustum(&view);
            SViewJobData data;
            vistest::InitJobData(&data, &view, fGrid ? &scene.m_grid : nullptr, viewKind);
            vistest::RunOnWorkers(&data, 8);
            const std::vector<SVisiblePartItem> a = vistest::ItemsInInstanceOrder(view);

            ASSERT_GT(aRef.size(), 5000u);
            ASSERT_EQ(a.size(), aRef.size()) << viewKind << fGrid;
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].part.pinst, aRef[i].part.pinst) << i;
                ASSERT_EQ(a[i].part.iSlot, aRef[i].part.iSlot) << i;
                ASSERT_EQ(a[i].part.bFade, aRef[i].part.bFade) << i;
                ASSERT_EQ(a[i].part.fNear, aRef[i].part.fNear) << i;
                ASSERT_EQ(a[i].passSlot, aRef[i].passSlot) << i;
            }
            EXPECT_EQ(scene.FadeSlots(), aSlotRef);
            scene.SetFadeSlots(aSlotBefore);
        }
    }
}

} // namespace
