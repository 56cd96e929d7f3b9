#include "ne/camera/view.h"
#include "ne/core/jobdep.h"
#include "ne/render/occlusionjob.h"
#include "ne/scene/occlusionpasses.h"

#include <cfloat>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t kcx = 32, kcy = 18;

struct SOcclusionJobFixture : testing::Test
{
    CView view;
    CGpuBuffer bufOut, bufSecond;
    SOcclusionJobRecord rec = {};
    CGpuJob job;

    SOcclusionJobFixture()
    {
        ResetUploadRing();
        view.m_distFar = 20000.0f;
        rec.texOutput.size = kcx | kcy << 16;
        rec.texOutput.iUav = 11;
        rec.texWork.size = kcx | kcy << 16;
        rec.texWork.iUav = 42;
        rec.pview = &view;
        rec.iConst = 3;
        rec.cConst = 2;
        // Camera at the origin looking along +y; x / w and y / w in cells.
        rec.aProj[0] = {kcx / 2.0f, 0, 0, 0};
        rec.aProj[1] = {kcx / 2.0f, kcy / 2.0f, 1, 1};
        rec.aProj[2] = {0, -(kcy / 2.0f), 0, 0};
        rec.aProj[3] = {0, 0, 0, 0};
        rec.vEye = {0, 0, 0, 1};
        bufOut.Create(4, kcx * kcy, kreqGpuBufReadback);
        rec.pbufOutput = &bufOut;
    }
    ~SOcclusionJobFixture() override { bufOut.Release(); }

    void AddOccluder(float y, float halfExtent)
    {
        SOccluderBox &occ = rec.aoccluder[rec.cOccluder++];
        occ.box = {{-halfExtent, -1, -halfExtent, 1}, {halfExtent, 1, halfExtent, 1}};
        occ.xf = g_xformIdentity;
        occ.xf.row[3] = {0, y, 0, 1};
    }

    std::vector<int> Kinds() const
    {
        std::vector<int> a;
        for (const SGpuCommand &cmd : job.m_ctx.m_acmd)
            a.push_back(cmd.kind == GPUCMDK_Pass ? 100 + int(cmd.au[0]) : int(cmd.kind));
        return a;
    }
};

constexpr int kClear = 100 + OCCPASSK_Clear, kView = 100 + OCCPASSK_View, kResolve = 100 + OCCPASSK_Resolve,
              kFinal = 100 + OCCPASSK_Final;

TEST_F(SOcclusionJobFixture, WithoutOccludersStillClearsRunsPassesAndCopies)
{
    RecordOcclusionJob(&rec, &job);
    EXPECT_EQ(Kinds(), (std::vector<int>{kClear, GPUCMDK_RegisterTexture, kView, GPUCMDK_TransitionForRead,
                                         kResolve, kFinal, GPUCMDK_CopyToReadback, GPUCMDK_TransitionState}));
    const SGpuCommand &clear = job.m_ctx.m_acmd[0];
    EXPECT_EQ(clear.apv[0], &rec.texWork);
    for (float fl : clear.afl)
        EXPECT_EQ(fl, -FLT_MAX);
    const SGpuCommand &viewPass = job.m_ctx.m_acmd[2];
    EXPECT_EQ(viewPass.apv[0], &view);
    EXPECT_EQ(viewPass.apv[1], &rec.texOutput);
    EXPECT_EQ(viewPass.apv[2], &rec.texWork);
    const SGpuCommand &resolve = job.m_ctx.m_acmd[4];
    EXPECT_EQ(resolve.apv[1], &rec.texWork);
    EXPECT_EQ(resolve.apv[2], &rec.texOutput);
    const SGpuCommand &final = job.m_ctx.m_acmd[5];
    EXPECT_EQ(final.apv[0], &bufOut);
    EXPECT_EQ(final.au[1], kcx | kcy << 16);
    EXPECT_EQ(final.afl[0], 1.0f);
    EXPECT_EQ(final.afl[1], 1.0f);
    EXPECT_EQ(final.au[2], 0u);
    EXPECT_EQ(final.au[3], 4u);
    ASSERT_EQ(job.m_asubmit.size(), 1u);
    EXPECT_EQ(job.m_asubmit[0].cTransient, 1);
    EXPECT_EQ(job.m_asubmit[0].iConst, 3);
    EXPECT_EQ(job.m_asubmit[0].cConst, 2);
    EXPECT_EQ(job.m_fenceWaited, 0u);
}

TEST_F(SOcclusionJobFixture, FenceSecondCopyAndWaitingAddTheirSteps)
{
    rec.fenceWait = 77;
    rec.pbufSecond = &bufSecond;
    rec.fWait = 1;
    RecordOcclusionJob(&rec, &job);
    EXPECT_EQ(Kinds(), (std::vector<int>{kClear, GPUCMDK_RegisterTexture, GPUCMDK_WaitFence, kView,
                                         GPUCMDK_TransitionForRead, kResolve, kFinal, GPUCMDK_CopyBuffer,
                                         GPUCMDK_CopyToReadback, GPUCMDK_TransitionState}));
    EXPECT_EQ(job.m_ctx.m_acmd[2].au[0], 77u);
    EXPECT_EQ(job.m_ctx.m_acmd[7].au[0], uint64_t(kcx * kcy * 4));
    EXPECT_EQ(job.m_ctx.m_acmd[7].apv[1], &bufSecond);
    // The passes were submitted before the transient record, and the CPU waited for them.
    ASSERT_EQ(job.m_asubmit.size(), 2u);
    EXPECT_EQ(job.m_asubmit[0].icmdEnd, 9u);
    EXPECT_EQ(job.m_asubmit[0].cTransient, 0);
    EXPECT_EQ(job.m_asubmit[1].cTransient, 1);
    EXPECT_EQ(job.m_fenceWaited, job.m_asubmit[0].fence);
}

TEST_F(SOcclusionJobFixture, OccluderBlockHoldsVisibleOccludersFarthestFirst)
{
    AddOccluder(50, 4);   // far depth 51
    AddOccluder(-50, 4);  // behind the eye: skipped
    AddOccluder(200, 30); // far depth 201, first
    AddOccluder(30, 2);
    RecordOcclusionJob(&rec, &job);
    ASSERT_EQ(Kinds()[3], int(GPUCMDK_Dispatch));
    const SGpuCommand &dispatch = job.m_ctx.m_acmd[3];
    EXPECT_EQ(dispatch.au[0], kcx);
    EXPECT_EQ(dispatch.au[1], kcy);
    EXPECT_EQ(dispatch.au[2], 1u);
    ASSERT_EQ(dispatch.abConst.size(), size_t(kcbOccluderBlock));
    const uint8_t *pb = dispatch.abConst.data();
    auto word = [&](int ib) {
        uint32_t u;
        std::memcpy(&u, pb + ib, 4);
        return u;
    };
    EXPECT_EQ(word(0), 42u);
    for (int ib = 4; ib < 32; ib += 4)
        EXPECT_EQ(word(ib), 0u) << "reserved byte " << ib;
    EXPECT_EQ(word(32), kcx);
    EXPECT_EQ(word(36), kcy);
    ASSERT_EQ(word(40), 3u);
    SOccluderRecord aocc[3];
    std::memcpy(aocc, pb + 44, sizeof(aocc));
    EXPECT_NEAR(aocc[0].depthKey, 5201.0f, 1e-2f);
    EXPECT_NEAR(aocc[1].depthKey, 5051.0f, 1e-2f);
    EXPECT_NEAR(aocc[2].depthKey, 5031.0f, 1e-2f);
    for (const SOccluderRecord &occ : aocc) {
        EXPECT_LT(occ.x0, occ.x1);
        EXPECT_LT(occ.y0, occ.y1);
        EXPECT_LE(occ.x1, int(kcx));
        EXPECT_LE(occ.y1, int(kcy));
    }
    // The key is limited to the view's far distance.
    view.m_distFar = 5100.0f;
    CGpuJob job2;
    RecordOcclusionJob(&rec, &job2);
    std::memcpy(aocc, job2.m_ctx.m_acmd[3].abConst.data() + 44, sizeof(aocc));
    EXPECT_EQ(aocc[0].depthKey, 5100.0f);
    EXPECT_NEAR(aocc[1].depthKey, 5051.0f, 1e-2f);
}

TEST_F(SOcclusionJobFixture, JobReleasesItsDependencies)
{
    CJobDependency dep0, dep1;
    dep0.AddCount(1);
    dep1.AddCount(2);
    rec.apdep[0] = &dep0;
    rec.apdep[1] = &dep1;
    rec.cDep = 2;
    OcclusionJob(&rec);
    EXPECT_EQ(dep0.m_cRef.load(), 0);
    EXPECT_EQ(dep1.m_cRef.load(), 1);
}

} // namespace
