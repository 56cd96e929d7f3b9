#include "ne/anim/animation.h"
#include "ne/camera/cameradriver.h"
#include "ne/camera/cmanimated.h"
#include "ne/camera/view.h"
#include "ne/core/hashname.h"
#include "ne/object/sodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/splicecallsite.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/world/objectdirectory.h"
#include "tests/support/symbolprops.h"
#include "tests/support/worldobjects.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

// A camera driver whose definition table holds the animation "cam_pan" and a definition of
// another class; an object of its own whose table holds "cam_other"; a view first in the
// world's list. The driver carries its animated camera.
struct SDriverWorld : SProxyWorldFixture
{
    static constexpr int kcSlot = 8;

    SDriverWorld()
    {
        g_worldmgr.AddView(&m_view);
        SSoData *pdataDriver = PTable(
            kcidCameraDriverData, "driver", m_dirDriver, m_aentryDriver, m_apslotDriver,
            {PDefinition(kcidAnimationData, "cam_pan"), PDefinition(kcidXoData, "not_an_animation"),
             PCamera("cam_bare", 0), PCamera("cam_watch", 1), PPath("path_point", 1), PPath("path_open", 3)});
        SSoData *pdataOther =
            PTable(kcidSoData, "other", m_dirOther, m_aentryOther, m_apslotOther,
                   {PDefinition(kcidAnimationData, "cam_other"), PDefinition(kcidXoData, "spare")});
        CProxyFile *pnode = PNode(H("scene"), nullptr);
        m_pdriver = static_cast<CCameraDriver *>(PLoSpawnComplete(pdataDriver, pnode, nullptr, nullptr));
        m_aploTop.push_back(m_pdriver);
        m_pxoOther = static_cast<CXo *>(PLoSpawnComplete(pdataOther, pnode, nullptr, nullptr));
        m_aploTop.push_back(m_pxoOther);
        m_pcm = static_cast<CCmAnimated *>(PSpawn(kcidCmAnimatedData, H("camera"), nullptr, pnode));
        m_pdriver->m_iChannelFov = 3;
        m_pdriver->SetCamera(m_pcm);
    }
    ~SDriverWorld() override
    {
        m_pcm->DetachFromView();
        DestroyAll();
        g_worldmgr.RemoveView(&m_view);
    }

    SLoData *PDefinition(int32_t cid, const char *pszName)
    {
        auto *pdata = static_cast<SLoData *>(PvCreateClassInstance(cid, nullptr));
        pdata->m_nameid = H(pszName);
        SLoData::AddRef(pdata); // the table's hold, for the whole test
        m_apdata.push_back(pdata);
        return pdata;
    }

    // A camera animation with that many sample points around the character.
    SLoData *PCamera(const char *pszName, int cSample)
    {
        auto *pdata = static_cast<SAnimCameraData *>(PDefinition(kcidAnimCameraData, pszName));
        pdata->asample = m_asample;
        pdata->cSample = cSample;
        return pdata;
    }
    // A path animation with that many points.
    SLoData *PPath(const char *pszName, int cPoint)
    {
        auto *pdata = static_cast<SAnimPathData *>(PDefinition(kcidAnimPathData, pszName));
        pdata->apoint = m_apoint;
        pdata->cPoint = cPoint;
        return pdata;
    }

    // A solid object's definition whose table holds the definitions.
    SSoData *PTable(int32_t cid, const char *pszName, CObjectDirectory &dir,
                    SObjectDirectoryEntry (&aentry)[kcSlot], SLoadable *(&apslot)[kcSlot],
                    std::initializer_list<SLoData *> apdata)
    {
        int i = 0;
        for (SLoData *p : apdata) {
            apslot[i] = p;
            aentry[i] = {int64_t(p->m_nameid), &apslot[i]};
            ++i;
        }
        std::sort(aentry, aentry + i, [](const auto &a, const auto &b) { return a.hash < b.hash; });
        dir.m_aentry = aentry;
        dir.m_c = i;
        auto *pdata = static_cast<SSoData *>(PvCreateClassInstance(cid, nullptr));
        pdata->m_nameid = H(pszName);
        pdata->m_pdirDefinitions = &dir;
        return pdata;
    }

    SAnimCameraSample m_asample[1] = {{{}, {300.0f, 0.0f, 150.0f, 1.0f}}};
    SAnimPathPoint m_apoint[3] = {
        {0.0f, 0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f, 0.5f}, {200.0f, 0.0f, 0.0f, 1.0f}};
    CView m_view;
    CCameraDriver *m_pdriver;
    CCmAnimated *m_pcm;
    CXo *m_pxoOther;
    CObjectDirectory m_dirDriver;
    CObjectDirectory m_dirOther;
    SObjectDirectoryEntry m_aentryDriver[kcSlot];
    SObjectDirectoryEntry m_aentryOther[kcSlot];
    SLoadable *m_apslotDriver[kcSlot];
    SLoadable *m_apslotOther[kcSlot];
};

using CameraDriver = SDriverWorld;

TEST_F(CameraDriver, TriggerPlaysTheNamedAnimationOnTheFirstViewUntilItEnds)
{
    m_pdriver->TriggerByName(H("cam_pan"), nullptr, 0.5f);
    CAnimation *panim = m_pdriver->PAnimation();
    ASSERT_NE(panim, nullptr);
    EXPECT_EQ(panim->PData()->m_nameid, H("cam_pan"));
    EXPECT_TRUE(panim->m_fPlaying);
    EXPECT_TRUE(m_pdriver->FIsTriggered());
    EXPECT_EQ(m_pcm->m_pview, &m_view);
    EXPECT_TRUE(m_pcm->FIsActiveMode());
    EXPECT_FLOAT_EQ(m_pcm->m_dtBlendIn, 0.5f);
    EXPECT_EQ(m_pcm->m_iChannelFov, 3);

    // Its end takes the camera off the view, forgets the animation and destroys it.
    panim->End();
    EXPECT_FALSE(m_pdriver->FIsTriggered());
    EXPECT_EQ(m_pcm->m_pview, nullptr);
    EXPECT_EQ(m_pcm->m_iChannelFov, -1);
    EXPECT_TRUE(panim->FDestroying());
}

TEST_F(CameraDriver, NamesResolveInTheOtherObjectsTableElseTheDriversOwn)
{
    const struct
    {
        const char *pszName;
        bool fOther;
        bool fPlays;
    } kaCase[] = {
        {"cam_pan", false, true}, {"cam_other", true, true},          {"cam_other", false, false},
        {"cam_pan", true, false}, {"not_an_animation", false, false}, {"missing", false, false},
    };
    for (const auto &c : kaCase) {
        m_pdriver->TriggerByName(H(c.pszName), c.fOther ? m_pxoOther : nullptr, 0.0f);
        EXPECT_EQ(m_pdriver->FIsTriggered(), c.fPlays) << c.pszName << " " << c.fOther;
        EXPECT_EQ(m_pcm->m_pview != nullptr, c.fPlays) << c.pszName << " " << c.fOther;
        CCm::DetachCameraFromView(m_pdriver);
    }
}

TEST_F(CameraDriver, WithoutACameraNothingPlaysOrSpawns)
{
    m_pdriver->SetCamera(nullptr);
    m_pdriver->TriggerByName(H("cam_pan"), nullptr, 0.0f);
    EXPECT_FALSE(m_pdriver->FIsTriggered());
    EXPECT_EQ(m_pdriver->m_lolistChild.m_ploFirst, nullptr);
}

TEST_F(CameraDriver, AReplacedAnimationsEndLeavesTheNewOnePlaying)
{
    m_pdriver->TriggerByName(H("cam_pan"), nullptr, 0.0f);
    CAnimation *panimOld = m_pdriver->PAnimation();
    m_pdriver->TriggerByName(H("cam_pan"), nullptr, 0.0f);
    CAnimation *panimNew = m_pdriver->PAnimation();
    ASSERT_NE(panimOld, panimNew);
    panimOld->End();
    EXPECT_EQ(m_pdriver->PAnimation(), panimNew);
    EXPECT_EQ(m_pcm->m_pview, &m_view);
}

TEST_F(CameraDriver, UntriggerStopsWithoutBlendOutAndWithoutCallingBack)
{
    m_pdriver->TriggerByName(H("cam_pan"), nullptr, 0.0f);
    CAnimation *panim = m_pdriver->PAnimation();
    panim->m_dtBlendOut = 1.0f;
    CCm::DetachCameraFromView(m_pdriver);
    EXPECT_FALSE(panim->m_fPlaying);
    EXPECT_EQ(panim->m_dtBlendOut, 0.0f);
    EXPECT_EQ(panim->m_pfnEnd, nullptr);
    EXPECT_TRUE(panim->FDestroying());
    EXPECT_EQ(m_pcm->m_pview, nullptr);
    // Untriggering again finds nothing to do.
    CCm::DetachCameraFromView(m_pdriver);
    EXPECT_FALSE(m_pdriver->FIsTriggered());
}

TEST_F(CameraDriver, TryTriggerPlaysOnlyWhatPassesItsTests)
{
    // The query world is empty: camera animations keep sight and open paths are clear, while a
    // path of one point is no path at all.
    const struct
    {
        const char *pszName;
        bool fPlays;
    } kaCase[] = {
        {"cam_pan", true},     {"cam_bare", true},          {"cam_watch", true}, {"path_open", true},
        {"path_point", false}, {"not_an_animation", false}, {"missing", false},
    };
    for (const auto &c : kaCase) {
        EXPECT_EQ(m_pdriver->FTryTrigger(H(c.pszName), nullptr, 0.0f), c.fPlays) << c.pszName;
        EXPECT_EQ(m_pdriver->FIsTriggered(), c.fPlays) << c.pszName;
        CCm::DetachCameraFromView(m_pdriver);
    }
    EXPECT_FALSE(m_pdriver->FTryTriggerDefinition(nullptr, 0.0f));
    const auto *pdataPath = m_pdriver->PFindAnimation(H("path_open"), nullptr);
    EXPECT_TRUE(m_pdriver->FTryTriggerDefinition(pdataPath, 0.0f));
    EXPECT_TRUE(m_pdriver->FIsTriggered());
}

TEST_F(CameraDriver, ClearanceNeedsACharacterAndCountsBlockedSightLines)
{
    const auto *pdataWatch =
        static_cast<const SAnimCameraData *>(m_pdriver->PFindAnimation(H("cam_watch"), nullptr));
    const auto *pdataBare =
        static_cast<const SAnimCameraData *>(m_pdriver->PFindAnimation(H("cam_bare"), nullptr));
    float frac = -1.0f;
    EXPECT_FALSE(pdataWatch->FTestClearance(nullptr, &frac));
    EXPECT_EQ(frac, 1.0f);
    EXPECT_TRUE(pdataBare->FTestClearance(m_pdriver, &frac));
    EXPECT_EQ(frac, 0.0f);
    EXPECT_TRUE(pdataWatch->FTestClearance(m_pdriver, &frac));
    EXPECT_EQ(frac, 0.0f);
}

TEST(Animation, StopDropsOnlyTheNamedCallback)
{
    static int s_cCall;
    s_cCall = 0;
    const PfnAnimationEnd pfnA = [](CBasic *) { ++s_cCall; };
    const PfnAnimationEnd pfnB = [](CBasic *) { s_cCall += 10; };
    CAnimation anim;
    CXo xo;
    anim.Start();
    anim.SetEndCallback(&xo, pfnA);
    CAnimation::Stop(&anim, 0.25f, &xo, pfnB); // another callback is named: this one still runs
    EXPECT_EQ(s_cCall, 1);
    EXPECT_FALSE(anim.m_fPlaying);
    anim.Start();
    anim.SetEndCallback(&xo, pfnA);
    CAnimation::Stop(&anim, 0.0f, &xo, pfnA);
    EXPECT_EQ(s_cCall, 1);
    anim.End(); // once only: the callback went with the stop
    EXPECT_EQ(s_cCall, 1);
}

// The driver's script methods, their arguments packed where the methods' layouts put them.
TEST_F(CameraDriver, ScriptTriggerAndTryTriggerPlayByName)
{
    struct SCall
    {
        SCall(const char *pszName, uint64_t hashAnim, float dtBlendIn)
        {
            psym = PBuiltinSymbolFind(kcidCameraDriver, H(pszName), kgrfScopeLink);
            EXPECT_NE(psym, nullptr);
            int32_t aib[3];
            CbSpliceArgBlock(psym->m_splicetype, psym->m_pSignature, aib);
            std::memcpy(ab + aib[0], &hashAnim, sizeof(hashAnim));
            std::memcpy(ab + aib[2], &dtBlendIn, sizeof(dtBlendIn));
        }
        const SBuiltinSymbol *psym;
        alignas(16) uint8_t ab[64] = {};
    };

    SCall tryMissing("TRY_TRIGGER", H("cam_missing"), 0.0f);
    tryMissing.psym->m_pfnNative(m_pdriver, tryMissing.ab, 0x5);
    EXPECT_FALSE(tryMissing.ab[0]);
    EXPECT_FALSE(m_pdriver->FIsTriggered());

    SCall tryPan("TRY_TRIGGER", H("cam_pan"), 0.25f);
    tryPan.psym->m_pfnNative(m_pdriver, tryPan.ab, 0x5);
    EXPECT_TRUE(tryPan.ab[0]);
    EXPECT_FLOAT_EQ(m_pcm->m_dtBlendIn, 0.25f);
    m_pdriver->StopAnimation();

    // interp_time left out: a one-second blend, not a cut.
    SCall tryDefault("TRY_TRIGGER", H("cam_pan"), 0.25f);
    tryDefault.psym->m_pfnNative(m_pdriver, tryDefault.ab, 0x1);
    EXPECT_TRUE(tryDefault.ab[0]);
    EXPECT_FLOAT_EQ(m_pcm->m_dtBlendIn, 1.0f);
    m_pdriver->StopAnimation();

    SCall trigger("trigger", H("cam_pan"), 0.5f);
    trigger.psym->m_pfnNative(m_pdriver, trigger.ab, 0x1); // the blend-in left out: a cut
    EXPECT_TRUE(ReadProp<bool>(kcidCameraDriver, m_pdriver, "IS_TRIGGERED"));
    EXPECT_FLOAT_EQ(m_pcm->m_dtBlendIn, 0.0f);
    EXPECT_EQ(ReadProp<CBasic *>(kcidCameraDriver, m_pdriver, "ANIMATION_OBJECT"), m_pdriver->PAnimation());
    EXPECT_EQ(ReadProp<CBasic *>(kcidCameraDriver, m_pdriver, "Camera"), m_pcm);
}

} // namespace
