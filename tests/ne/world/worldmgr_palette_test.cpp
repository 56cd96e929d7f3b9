#include "ne/anim/modelskeleton.h"
#include "ne/camera/view.h"
#include "ne/core/jobmgr.h"
#include "ne/gfx/gpuresource.h"
#include "ne/render/gpujob.h"
#include "ne/render/skinnedinstance.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kcBone = 64;

// One skinned model with random poses and inverse binds, rotated and placed away from the
// origin, and the instance the views register for it.
struct SSkinnedFixture
{
    explicit SSkinnedFixture(uint32_t seed, int cBone = kcBone)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        aflPose.resize(size_t(cBone) * 16);
        aflInvBind.resize(size_t(cBone) * 12);
        for (int i = 0; i < cBone; ++i) {
            for (int k = 0; k < 12; ++k) {
                aflPose[16 * i + k] = dist(rng);
                aflInvBind[12 * i + k] = dist(rng);
            }
            aflPose[16 * i + 12] = aflPose[16 * i + 13] = aflPose[16 * i + 14] = 0.0f;
            aflPose[16 * i + 15] = 1.0f;
        }
        skel.m_cBone = int16_t(cBone);
        skel.m_aflInvBind = aflInvBind.data();
        const float ang = dist(rng) * 3.0f;
        model.cBone = cBone;
        model.arowRot[0] = {std::cos(ang), -std::sin(ang), 0.0f, 0.0f};
        model.arowRot[1] = {std::sin(ang), std::cos(ang), 0.0f, 0.0f};
        model.arowRot[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        model.posA = {1000.0f + dist(rng), -2000.0f, 30.0f, 0.0f};
        model.posB = {0.5f, 0.25f, dist(rng), 0.0f};
        model.aflPose[0] = aflPose.data();
        model.pskel = &skel;
        inst.pmodel = &model;
    }

    // The palette in double precision, relative to the camera at posCamera.
    std::vector<double> Reference(const SVec4 &posCamera) const
    {
        const double aT[3] = {double(model.posA.x) + model.posB.x - posCamera.x,
                              double(model.posA.y) + model.posB.y - posCamera.y,
                              double(model.posA.z) + model.posB.z - posCamera.z};
        std::vector<double> ad;
        for (int iBone = 0; iBone < model.cBone - 1; ++iBone) {
            double w[4][4] = {}, m[4][4] = {}, b[4][4] = {};
            for (int r = 0; r < 3; ++r) {
                const SVec4 &row = model.arowRot[r];
                w[r][0] = row.x, w[r][1] = row.y, w[r][2] = row.z, w[r][3] = aT[r];
                for (int c = 0; c < 4; ++c)
                    b[r][c] = aflInvBind[12 * iBone + 4 * r + c];
            }
            w[3][3] = b[3][3] = 1.0;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    for (int k = 0; k < 4; ++k)
                        m[r][c] += w[r][k] * aflPose[16 * iBone + 4 * k + c];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) {
                    double d = 0.0;
                    for (int k = 0; k < 4; ++k)
                        d += m[r][k] * b[k][c];
                    ad.push_back(d);
                }
        }
        return ad;
    }

    // The uploaded palette as floats (empty when nothing was uploaded).
    std::vector<float> Uploaded() const
    {
        const CGpuBuffer *pbuf = inst.precCur ? inst.precCur->pbuf : nullptr;
        if (!pbuf || inst.precCur->frameUpload < 0)
            return {};
        const CGpuResource *pres = pbuf->PResource();
        std::vector<float> afl(size_t(pres->CbSize()) / sizeof(float));
        std::memcpy(afl.data(), pres->PbContents(), size_t(pres->CbSize()));
        afl.resize(size_t(model.cBone - 1) * 12);
        return afl;
    }

    std::vector<float> aflPose, aflInvBind;
    CModelSkeleton skel;
    SSkinnedModel model;
    CSkinnedInstance inst;
};

void ExpectMatches(const SSkinnedFixture &fix, const SVec4 &posCamera)
{
    const std::vector<double> ad = fix.Reference(posCamera);
    const std::vector<float> afl = fix.Uploaded();
    ASSERT_EQ(afl.size(), ad.size());
    for (size_t i = 0; i < ad.size(); ++i)
        ASSERT_NEAR(afl[i], ad[i], 1e-4 * (1.0 + std::fabs(ad[i]))) << "at float " << i;
}

class PaletteUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool s_fStarted = PJobManager()->StartWorkers(16) || true;
        (void)s_fStarted;
        m_cWorkersSaved = CJobManager::s_cWorkersPerClass;
        m_pworld = std::make_unique<CWorldManager>();
        m_pworld->EnsureCurrentView();
        m_pworld->PCurrentView()->m_xformWorld.row[3] = m_posCamera;
        m_pworld->m_bPresentationMode = kPresentationGameplay;
    }
    void TearDown() override { CJobManager::s_cWorkersPerClass = m_cWorkersSaved; }

    int32_t m_cWorkersSaved = 0;
    SVec4 m_posCamera = {1001.0f, -1999.0f, 28.0f, 1.0f};
    std::unique_ptr<CWorldManager> m_pworld;
};

TEST_F(PaletteUpload, PalettesOnAnyWorkerCountMatchTheReference)
{
    std::vector<std::unique_ptr<SSkinnedFixture>> afix;
    for (uint32_t i = 0; i < 2048; ++i)
        afix.push_back(std::make_unique<SSkinnedFixture>(i));
    for (int cWorker : {1, 4, 16}) {
        SCOPED_TRACE(cWorker);
        CJobManager::s_cWorkersPerClass = cWorker;
        m_pworld->BeginFrame();
        for (auto &pfix : afix)
            m_pworld->RegisterPaletteInstance(&pfix->inst, nullptr, false);
        m_pworld->SubmitViews();
        EXPECT_EQ(m_pworld->EndFrame(), 2048);
        for (auto &pfix : afix) {
            ExpectMatches(*pfix, m_posCamera);
            EXPECT_EQ(pfix->inst.precCur->pbuf->Stride(), 48u);
            EXPECT_EQ(pfix->inst.fReady.load(), 0); // the late job consumed the registration
        }
    }
}

TEST_F(PaletteUpload, RegistrationIsOncePerFrameAndShortSkeletonsUploadNothing)
{
    SSkinnedFixture fix(1), fixOne(2, 1);
    SSkinnedPart partParent, part;
    part.ppartParent = &partParent;
    m_pworld->BeginFrame();
    m_pworld->RegisterPaletteInstance(&fix.inst, &part, true);
    m_pworld->RegisterPaletteInstance(&fix.inst, nullptr, false);
    m_pworld->RegisterPaletteInstance(&fixOne.inst, nullptr, false);
    EXPECT_EQ(part.frameVisible, partParent.frameVisible);
    EXPECT_EQ(part.frameMarked, part.frameVisible);
    EXPECT_EQ(partParent.frameMarked, -1);
    m_pworld->SubmitViews();
    EXPECT_EQ(m_pworld->EndFrame(), 2);
    ExpectMatches(fix, m_posCamera);
    EXPECT_TRUE(fixOne.Uploaded().empty());
    EXPECT_EQ(fixOne.inst.precCur->frameUpload, -1);
    // Nothing registered: nothing to wait for.
    m_pworld->BeginFrame();
    m_pworld->SubmitViews();
    EXPECT_EQ(m_pworld->EndFrame(), 0);
}

TEST_F(PaletteUpload, TheLateBatchSkipsWhatTheEarlyBatchComputed)
{
    CJobManager::s_cWorkersPerClass = 4;
    SSkinnedFixture fixEarly(3), fixLate(4);
    m_pworld->BeginFrame();
    m_pworld->QueueEarlyPalette(&fixEarly.inst);
    m_pworld->QueueEarlyPalette(&fixEarly.inst); // queued once
    EXPECT_EQ(fixEarly.inst.grf & CSkinnedInstance::kgrfEarlyQueued, CSkinnedInstance::kgrfEarlyQueued);
    m_pworld->StartEarlyPaletteJobs();
    m_pworld->FinishEarlyPaletteJobs();
    EXPECT_EQ(fixEarly.inst.grf & CSkinnedInstance::kgrfEarlyQueued, 0);
    const std::vector<float> aflEarly = fixEarly.Uploaded();
    ExpectMatches(fixEarly, m_posCamera);
    // A later pose would change the palette if the late batch computed it again.
    fixEarly.aflPose[0] += 5.0f;
    m_pworld->RegisterPaletteInstance(&fixLate.inst, nullptr, false);
    m_pworld->SubmitViews();
    EXPECT_EQ(m_pworld->EndFrame(), 2);
    EXPECT_EQ(fixEarly.Uploaded(), aflEarly);
    ExpectMatches(fixLate, m_posCamera);
}

TEST_F(PaletteUpload, ATransitionFrameDropsItsPaletteWork)
{
    SSkinnedFixture fix(5);
    m_pworld->BeginFrame();
    m_pworld->QueueEarlyPalette(&fix.inst);
    m_pworld->m_bPresentationMode = kPresentationTransition;
    m_pworld->SubmitViews();
    EXPECT_EQ(m_pworld->EndFrame(), 0);
    EXPECT_TRUE(fix.Uploaded().empty());
    EXPECT_EQ(fix.inst.fReady.load(), 0);
    EXPECT_EQ(fix.inst.grf & CSkinnedInstance::kgrfEarlyQueued, 0);
}

TEST_F(PaletteUpload, MoreRegistrationsThanTheFirstBlockHoldsAreAllComputed)
{
    CJobManager::s_cWorkersPerClass = 16;
    std::vector<std::unique_ptr<SSkinnedFixture>> afix;
    for (uint32_t i = 0; i < 3000; ++i)
        afix.push_back(std::make_unique<SSkinnedFixture>(10000 + i));
    m_pworld->BeginFrame();
    for (auto &pfix : afix)
        m_pworld->RegisterPaletteInstance(&pfix->inst, nullptr, false);
    m_pworld->SubmitViews();
    EXPECT_EQ(m_pworld->EndFrame(), 3000);
    for (size_t i = 0; i < afix.size(); i += 97)
        ExpectMatches(*afix[i], m_posCamera);
    ExpectMatches(*afix.back(), m_posCamera);
}

} // namespace
