#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvservices_order.h"
#include "extern/qvapp/Src/qvtext.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace {

using namespace qv;

int Position(std::span<const QvServiceSlot> order, QvServiceSlot slot)
{
    const auto it = std::find(order.begin(), order.end(), slot);
    return it == order.end() ? -1 : int(it - order.begin());
}

TEST(QvServices, EveryServiceIsCreatedAfterTheServicesItIsGiven)
{
    const std::span<const QvServiceSlot> order = kaSlotCreateOrder;
    EXPECT_EQ(order.front(), kSlotLog);
    EXPECT_EQ(order[1], kSlotBCrypt);
    EXPECT_EQ(order.size(), size_t(kcServiceSlot - 1));
    EXPECT_EQ(Position(order, kSlotUnused), -1);
    for (int slot = 0; slot < kcServiceSlot; ++slot) {
        if (slot != kSlotUnused) {
            EXPECT_EQ(std::count(order.begin(), order.end(), QvServiceSlot(slot)), 1) << slot;
        }
    }
    // A constructor may use what it is given: the resource loader, the log, the input service.
    for (QvServiceSlot user :
         {kSlotFailDialog, kSlotGameWindow, kSlotGameState, kSlotLauncher, kSlotConfigDialog})
        EXPECT_LT(Position(order, kSlotResourceLoader), Position(order, user)) << user;
    EXPECT_LT(Position(order, kSlotFailDialog), Position(order, kSlotAssert));
    EXPECT_LT(Position(order, kSlotInput), Position(order, kSlotActions));
    EXPECT_LT(Position(order, kSlotSystemInformation), Position(order, kSlotApp));
    EXPECT_EQ(order.back(), kSlotFfx);
}

TEST(QvServices, DestructionEndsWithExceptionsThenLogAndCoversEverySlot)
{
    const std::span<const QvServiceSlot> order = kaSlotDestroyOrder;
    ASSERT_EQ(order.size(), size_t(kcServiceSlot));
    EXPECT_EQ(order[kcServiceSlot - 2], kSlotExceptions);
    EXPECT_EQ(order[kcServiceSlot - 1], kSlotLog);
    for (int slot = 0; slot < kcServiceSlot; ++slot)
        EXPECT_EQ(std::count(order.begin(), order.end(), QvServiceSlot(slot)), 1) << slot;
    // Users go before what they were given.
    EXPECT_LT(Position(order, kSlotAssert), Position(order, kSlotFailDialog));
    EXPECT_LT(Position(order, kSlotActions), Position(order, kSlotInput));
    EXPECT_LT(Position(order, kSlotConfigDialog), Position(order, kSlotResourceLoader));
    EXPECT_EQ(order.front(), kSlotConfigDialog);
}

TEST(QvServices, TableLivesFromCreateToDestroy)
{
    qmtest::ScopedHome home("services");
    EXPECT_FALSE(FServicesCreated());
    EXPECT_EQ(GetLog(), nullptr);
    EXPECT_FALSE(PreInitApp(nullptr, nullptr));

    ASSERT_TRUE(CreateServices());
    EXPECT_TRUE(FServicesCreated());
    EXPECT_FALSE(CreateServices());
    EXPECT_NE(GetLog(), nullptr);
    EXPECT_NE(GetSettings(), nullptr);
    EXPECT_EQ(GetEpic(), nullptr);
    EXPECT_NE(GetSteam(), nullptr);

    // The log is torn down last: the other services are gone by the time it closes.
    ASSERT_TRUE(GetLog()->Open());
    const char16_t *pwsz = GetLog()->GetLogPath();
    const std::string path = WideToMultiByte(pwsz, int(std::char_traits<char16_t>::length(pwsz)), kcpUtf8);
    DestroyServices();
    EXPECT_FALSE(FServicesCreated());
    EXPECT_EQ(GetLog(), nullptr);
    EXPECT_EQ(GetSettings(), nullptr);
    const std::string text = qmtest::ReadFile(path);
    // Services may still log while they go; the log's closing line comes last.
    const std::string closed = std::string(kszLogClosedLine) + "\n";
    EXPECT_NE(text.find("[QvApp] Destroying\n"), std::string::npos) << text;
    ASSERT_GE(text.size(), closed.size());
    EXPECT_EQ(text.substr(text.size() - closed.size()), closed) << text;

    // The hooks fall back to the run-time library once the services are gone.
    void *pv = Alloc(64);
    ASSERT_NE(pv, nullptr);
    std::memset(pv, 0xab, 64);
    Free(pv);
    DestroyServices();
    EXPECT_FALSE(PreInitApp(nullptr, nullptr));

    // A table can be made again after destruction.
    ASSERT_TRUE(CreateServices());
    EXPECT_NE(GetLog(), nullptr);
    DestroyServices();
}

} // namespace
