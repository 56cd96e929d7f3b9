#include "extern/qvapp/Src/qvsteam.h"
#include "extern/standin/steam/steam.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <gtest/gtest.h>

namespace {

template <class I> I *PInterface(void (**apfn)(), int index)
{
    return static_cast<I *>(reinterpret_cast<steam::PfnAccessor>(apfn[index])());
}

TEST(SteamStandin, AbsentByDefaultAndLocalClientKeepsSteamInputState)
{
    qmtest::ScopedHome home("steamstandin");
    void (*apfn[steam::kcEntry])() = {};
    steam::FillEntries(apfn);
    EXPECT_FALSE(reinterpret_cast<steam::PfnBool>(apfn[16])());
    EXPECT_FALSE(reinterpret_cast<steam::PfnBool>(apfn[13])());
    EXPECT_EQ(PInterface<qv::ISteamControllerApi>(apfn, 5), nullptr);

    steam::SLocalClientConfig config;
    config.cController = 2;
    steam::InstallLocalClient(config);
    ASSERT_TRUE(reinterpret_cast<steam::PfnBool>(apfn[13])());
    qv::ISteamControllerApi *pinput = PInterface<qv::ISteamControllerApi>(apfn, 5);
    ASSERT_NE(pinput, nullptr);
    ASSERT_NE(PInterface<qv::ISteamInputApi>(apfn, 6), nullptr);
    uint64_t ahController[qv::kcSteamControllerMax] = {};
    ASSERT_EQ(pinput->GetConnectedControllers(ahController), 2);
    const uint64_t hMenus = pinput->GetActionSetHandle("Set_Menus");
    EXPECT_NE(hMenus, 0u);
    EXPECT_EQ(pinput->GetActionSetHandle("Set_Menus"), hMenus);
    EXPECT_EQ(pinput->GetActionSetHandle(""), 0u);
    pinput->ActivateActionSet(ahController[1], hMenus);
    EXPECT_EQ(steam::ActiveActionSet(ahController[1]), hMenus);
    EXPECT_EQ(steam::ActiveActionSet(ahController[0]), 0u);
    EXPECT_NE(pinput->GetDigitalActionHandle("Jump"), 0u);

    // Statistics survive a new client: they live in the client's file once stored.
    steam::ISteamUserStats *pstats = PInterface<steam::ISteamUserStats>(apfn, 4);
    pstats->SetAchievement("A");
    pstats->StoreStats();
    steam::RemoveLocalClient();
    steam::InstallLocalClient(config);
    reinterpret_cast<steam::PfnBool>(apfn[13])();
    bool fAchieved = false;
    EXPECT_TRUE(PInterface<steam::ISteamUserStats>(apfn, 4)->GetAchievement("A", &fAchieved));
    EXPECT_TRUE(fAchieved);
    steam::RemoveLocalClient();
}

} // namespace
