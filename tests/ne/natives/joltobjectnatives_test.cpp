#include "ne/core/frameclock.h"
#include "ne/phys/jolt.h"
#include "ne/phys/joltmanager.h"
#include "ne/phys/joltobject.h"
#include "ne/world/worldmgr.h"
#include "tests/ne/natives/nativebyname.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct alignas(16) SBlock
{
    uint8_t ab[160] = {};
    int32_t Result() const
    {
        int32_t n;
        std::memcpy(&n, ab, sizeof(n));
        return n;
    }
};

struct JoltNatives : testing::Test
{
    JoltNatives()
    {
        m_clkSaved = g_frameclock.m_aclk[CLOCKK_Game];
        g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.0f;
        CJoltObject::StopAllJolts();
    }
    ~JoltNatives() override
    {
        CJoltObject::StopAllJolts();
        g_frameclock.m_aclk[CLOCKK_Game] = m_clkSaved;
    }
    static const CJolt *PJoltHead() { return g_worldmgr.m_joltmanager.m_pjoltHead; }

    STickClock m_clkSaved = {};
};

TEST_F(JoltNatives, StartingWithNoArgumentsShakesHarmonicallyAtTheOriginForFourTenths)
{
    SBlock block;
    PfnThunkOfNative("joltidstartjolt")(nullptr, &block, 0);
    const CJolt *pjolt = PJoltHead();
    ASSERT_NE(pjolt, nullptr);
    EXPECT_EQ(block.Result(), pjolt->m_id);
    EXPECT_EQ(pjolt->m_joltk, JOLTK_Harmonic);
    EXPECT_FALSE(pjolt->FContinuous());
    EXPECT_EQ(pjolt->m_pxoTarget, nullptr);
    EXPECT_FLOAT_EQ(pjolt->m_akey[pjolt->m_cKey - 1].t, 0.4f);
    EXPECT_FLOAT_EQ(pjolt->m_reach.x, 0.0f);
    EXPECT_FLOAT_EQ(pjolt->m_reach.y, 2000.0f);
    EXPECT_FLOAT_EQ(pjolt->m_vecRotAmp.x, 0.03f); // the roll
    EXPECT_EQ(pjolt->m_cOsc, 2);
    EXPECT_GE(pjolt->m_aosc[0].omega, 40.0f); // the default frequencies
    EXPECT_LT(pjolt->m_aosc[0].omega, 85.0f);

    SBlock stop;
    const int32_t id = pjolt->m_id;
    std::memcpy(stop.ab, &id, sizeof(id));
    PfnThunkOfNative("stopjolt")(nullptr, &stop, 1);
    EXPECT_EQ(PJoltHead()->m_cKey, 2); // fading out

    SBlock none;
    PfnThunkOfNative("clearalljolts")(nullptr, &none, 0);
    EXPECT_EQ(PJoltHead(), nullptr);
}

TEST_F(JoltNatives, AKeyedJoltWithoutListsRisesAndFallsOverItsDuration)
{
    SBlock block;
    const int32_t joltk = JOLTK_CustomLocal;
    std::memcpy(block.ab + 4, &joltk, sizeof(joltk));
    PfnThunkOfNative("joltidstartjoltkeyed")(nullptr, &block, 1);
    const CJolt *pjolt = PJoltHead();
    ASSERT_NE(pjolt, nullptr);
    EXPECT_EQ(pjolt->m_joltk, JOLTK_CustomLocal);
    ASSERT_EQ(pjolt->m_cKey, 3);
    EXPECT_FLOAT_EQ(pjolt->m_akey[1].value, 1.0f);
    EXPECT_FLOAT_EQ(pjolt->m_akey[2].t, 0.4f);
}

} // namespace
