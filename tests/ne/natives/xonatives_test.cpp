#include "ne/anim/modelskeleton.h"
#include "ne/core/hashname.h"
#include "ne/object/jointthunk.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/render/globset.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "tests/support/soundinfo.h"
#include "tests/ne/natives/nativeharness.h"
#include "tests/support/symbolprops.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

constexpr uint64_t khashParam = 0x4000, khashGroup = 0x1000, khashState = 0x2000;
constexpr uint32_t kidParam = 31, kidGroup = 11, kidState = 21;

struct XoSoundNatives : testing::Test
{
    XoSoundNatives()
    {
        m_info.m_aname = {{khashGroup, kidGroup}, {khashState, kidState}, {khashParam, kidParam}};
        m_info.Bind();
    }

    CSoundEmitter *PEmitterRoot() { return AcquireObjectEmitter(&m_xo, -1, g_vecZero)->m_pemitter; }

    STestSoundInfo m_info;
    CXo m_xo;
};

TEST_F(XoSoundNatives, ParametersAndSwitchesLandOnTheObjectsOwnEmitterWithoutAJoint)
{
    CNativeHarness set(kcidXo, "SET_SOUND_PARAMETER");
    set.Arg(0, khashParam);
    set.Arg(1, 2.5f);
    set.CallDirect(&m_xo);
    ASSERT_EQ(PEmitterRoot()->m_aryrtpc.size(), 1u);
    EXPECT_EQ(PEmitterRoot()->m_aryrtpc[0].m_id, kidParam);
    EXPECT_EQ(PEmitterRoot()->m_aryrtpc[0].m_value, 2.5f);

    // A joint on an object that is not solid is ignored.
    CNativeHarness sw(kcidXo, "SET_SOUND_SWITCH");
    sw.Arg(0, khashGroup);
    sw.Arg(1, khashState);
    sw.Arg(2, uint64_t(HashName("hand")));
    sw.CallDirect(&m_xo);
    ASSERT_EQ(PEmitterRoot()->m_aryswitch.size(), 1u);
    EXPECT_EQ(PEmitterRoot()->m_aryswitch[0].m_idGroup, kidGroup);
    EXPECT_EQ(PEmitterRoot()->m_aryswitch[0].m_idState, kidState);

    CNativeHarness reset(kcidXo, "RESET_SOUND_PARAMETER");
    reset.Arg(0, khashParam);
    reset.CallDirect(&m_xo);
    EXPECT_TRUE(PEmitterRoot()->m_aryrtpc.empty());
}

} // namespace

namespace {

// A solid object with two named bones, "hip" and its child "hand", and a model instance.
struct SoJointNatives : SWorldObjectsFixture
{
    SoJointNatives()
    {
        m_skel.m_cBone = 2;
        m_skel.m_aiBoneParent = m_aiParent;
        m_skel.m_axformRest = m_axform;
        m_skel.m_ahashBone = m_ahash;
        SSoData *pdata = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
        pdata->m_pskeleton = &m_skel;
        pdata->m_pglobsetdef = &m_globsetdef;
        m_pso = static_cast<CSo *>(PLoSpawnComplete(pdata, nullptr, nullptr, nullptr));
        m_aploTop.push_back(m_pso);
    }

    int16_t m_aiParent[2] = {-1, 0};
    SXform m_axform[2] = {g_xformIdentity, g_xformIdentity};
    uint64_t m_ahash[2] = {uint64_t(HashName("hip")), uint64_t(HashName("hand"))};
    CModelSkeleton m_skel;
    SGlobSetDef m_globsetdef = {};
    CSo *m_pso = nullptr;
};

TEST_F(SoJointNatives, JointsAreFoundByNameAndNamedByIndex)
{
    for (const char *pszName : {"FIND_JOINT", "FIND_JOINT_NOWARN"}) {
        SCOPED_TRACE(pszName);
        CNativeHarness find(kcidSo, pszName);
        find.Arg(0, uint64_t(HashName("hand")));
        find.CallDirect(m_pso);
        const auto *pjoint = static_cast<const CJointThunk *>(find.Result<CBasic *>());
        ASSERT_NE(pjoint, nullptr);
        EXPECT_EQ(pjoint->m_iBone, 1);
        EXPECT_EQ(pjoint->m_pso, m_pso);
        EXPECT_EQ(pjoint->refcount, 1) << "the slot's reference only";
        find.Arg(0, uint64_t(HashName("elbow")));
        find.CallDirect(m_pso); // over the handle: the slot lets it go
        EXPECT_EQ(find.Result<CBasic *>(), nullptr);
    }

    CNativeHarness name(kcidSo, "GET_JOINT_NAME");
    const std::pair<int32_t, uint64_t> kaCase[] = {{0, m_ahash[0]}, {1, m_ahash[1]}, {2, ~0ull}, {-1, ~0ull}};
    for (const auto &[iBone, hash] : kaCase) {
        name.Arg(0, int32_t(iBone));
        name.CallDirect(m_pso);
        EXPECT_EQ(name.Result<uint64_t>(), hash) << iBone;
    }
}

TEST_F(SoJointNatives, RenderJointPropertyGoesThroughTheModelInstance)
{
    ASSERT_NE(m_pso->m_pModelInstance, nullptr);
    EXPECT_EQ(ReadProp<uint64_t>(kcidSo, m_pso, "RENDER_JOINT"), ~0ull);
    EXPECT_TRUE(FWriteProp(kcidSo, m_pso, "RENDER_JOINT", uint64_t(HashName("hand"))));
    EXPECT_EQ(m_pso->m_pModelInstance->m_iRenderJoint, 1);
    EXPECT_EQ(ReadProp<uint64_t>(kcidSo, m_pso, "RENDER_JOINT"), uint64_t(HashName("hand")));
}

TEST_F(SoJointNatives, MatchObjectPlacesTheObjectAtTheOther)
{
    CSo *psoOther = static_cast<CSo *>(PSpawn(kcidSoData, 2));
    psoOther->SetPosLocal(SVec4{0, 7, 0, 0});
    CNativeHarness match(kcidSo, "MATCH_OBJECT_AND_ALWAYS_UPDATE_TEXTURE_STREAMING");
    match.Arg(0, static_cast<CBasic *>(psoOther));
    match.CallDirect(m_pso);
    EXPECT_NEAR(m_pso->GetPosWorld().y, 7, 1e-4f);
}

} // namespace
