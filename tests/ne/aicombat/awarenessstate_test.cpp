#include "ne/aicombat/awarenessstate.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

// A loaded awareness state is found by its name until it unloads; unloading
// an older definition of a name a newer one took over leaves the newer one.
TEST(AwarenessState, LoadedStatesAreFoundByNameUntilUnloaded)
{
    SAwarenessStateData dataOld, dataNew, dataOther;
    for (SAwarenessStateData *pdata : {&dataOld, &dataNew, &dataOther})
        pdata->m_cid = kcidAwarenessStateData;
    dataOld.m_nameid = dataNew.m_nameid = 0xA11E;
    dataOther.m_nameid = 0xB22F;
    dataNew.m_iSlot = 3;

    RunHook(&dataOld, kslotActivate);
    RunHook(&dataOther, kslotActivate);
    EXPECT_EQ(PAwarenessStateFind(0xA11E), &dataOld);
    RunHook(&dataNew, kslotActivate);
    EXPECT_EQ(PAwarenessStateFind(0xA11E), &dataNew);
    RunHook(&dataOld, kslotDeactivate);
    EXPECT_EQ(PAwarenessStateFind(0xA11E), &dataNew);
    RunHook(&dataNew, kslotDeactivate);
    EXPECT_EQ(PAwarenessStateFind(0xA11E), nullptr);
    EXPECT_EQ(dataNew.m_iSlot, -1) << "the definition's own reset runs first";
    EXPECT_EQ(PAwarenessStateFind(0xB22F), &dataOther);
    RunHook(&dataOther, kslotDeactivate);
    EXPECT_EQ(PAwarenessStateFind(0xB22F), nullptr);
}

} // namespace
