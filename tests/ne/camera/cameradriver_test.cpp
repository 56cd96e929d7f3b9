#include "ne/anim/animation.h"
#include "ne/camera/cameradriver.h"
#include "ne/camera/cmanimated.h"
#include "ne/camera/view.h"
#include "ne/core/hashname.h"
#include "ne/object/sodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/objectdirectory.h"
#include "tests/support/worldobjects.h"

#include <algorithm>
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
    SDriverWorld()
    {
        g_worldmgr.AddView(&m_view);
        SSoData *pdataDriver =
            PTable(kcidCameraDriverData, "driver", m_dirDriver, m_aentryDriver, m_apslotDriver,
                   {PDefinition(kcidAnimationData, "cam_pan"), PDefinition(kcidXoData, "not_an_animation")});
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

    // A solid object's definition whose table holds the two definitions.
    SSoData *PTable(int32_t cid, const char *pszName, CObjectDirectory &dir,
                    SObjectDirectoryEntry (&aentry)[2], SLoadable *(&apslot)[2],
                    std::initializer_list<SLoData *> apdata)
    {
        int i = 0;
        for (SLoData *p : apdata) {
            apslot[i] = p;
            aentry[i] = {int64_t(p->m_nameid), &apslot[i]};
            ++i;
        }
        std::sort(aentry, aentry + 2, [](const auto &a, const auto &b) { return a.hash < b.hash; });
        dir.m_aentry = aentry;
        dir.m_c = 2;
        auto *pdata = static_cast<SSoData *>(PvCreateClassInstance(cid, nullptr));
        pdata->m_nameid = H(pszName);
        pdata->m_pdirDefinitions = &dir;
        return pdata;
    }

    CView m_view;
    CCameraDriver *m_pdriver;
    CCmAnimated *m_pcm;
    CXo *m_pxoOther;
    CObjectDirectory m_dirDriver;
    CObjectDirectory m_dirOther;
    SObjectDirectoryEntry m_aentryDriver[2];
    SObjectDirectoryEntry m_aentryOther[2];
    SLoadable *m_apslotDriver[2];
    SLoadable *m_apslotOther[2];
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

} // namespace
