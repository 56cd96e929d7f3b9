#include "ne/core/hashname.h"
#include "ne/object/so.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "tests/support/soundinfo.h"
#include "tests/ne/natives/nativeharness.h"

#include <gtest/gtest.h>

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
