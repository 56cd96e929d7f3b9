#include "extern/standin/soundengine/soundengine.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/sound/soundbank.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct SBank : SSoundBankData
{
    SBank(const void *pv, uint32_t cb)
    {
        m_cid = kcidSoundBankData;
        m_pvData = pv;
        m_cbData = cb;
    }
};

// A bank with data is loaded into the sound engine and keeps its id until it unloads; a bank
// without data, or one the engine refuses, stays at id 0 and unloads nothing.
TEST(SoundBanks, LinkedBanksLoadIntoTheSoundEngineUntilUnlinked)
{
    static const uint8_t s_abBank[64] = {1};
    SBank bank(s_abBank, sizeof s_abBank), bankSameBlock(s_abBank, sizeof s_abBank), bankEmpty(nullptr, 0);
    const int cBefore = sndeng::CBankLoaded();

    RunHook(&bank, kslotActivate);
    RunHook(&bankSameBlock, kslotActivate);
    RunHook(&bankEmpty, kslotActivate);
    EXPECT_NE(bank.m_idBank, 0u);
    EXPECT_EQ(bankSameBlock.m_idBank, 0u) << "the engine refuses a block it holds";
    EXPECT_EQ(bankEmpty.m_idBank, 0u);
    EXPECT_EQ(sndeng::CBankLoaded(), cBefore + 1);

    RunHook(&bankSameBlock, kslotDeactivate);
    RunHook(&bankEmpty, kslotDeactivate);
    EXPECT_EQ(sndeng::CBankLoaded(), cBefore + 1) << "banks that never loaded unload nothing";
    RunHook(&bank, kslotDeactivate);
    EXPECT_EQ(bank.m_idBank, 0u);
    EXPECT_EQ(sndeng::CBankLoaded(), cBefore);
}

} // namespace
