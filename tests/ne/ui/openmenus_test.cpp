#include "ne/script/basic.h"
#include "ne/ui/openmenus.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class CTestMenu : public CBasic
{
};

} // namespace

TEST(OpenMenus, CountsEachRegisteredMenuOnce)
{
    CTestMenu menuA, menuB;
    EXPECT_EQ(COpenMenus(), 0);
    AddOpenMenu(&menuA);
    AddOpenMenu(&menuB);
    AddOpenMenu(&menuA);
    AddOpenMenu(nullptr);
    EXPECT_EQ(COpenMenus(), 2);

    RemoveOpenMenu(&menuA);
    EXPECT_EQ(COpenMenus(), 1);
    RemoveOpenMenu(&menuA);
    RemoveOpenMenu(nullptr);
    EXPECT_EQ(COpenMenus(), 1);
    RemoveOpenMenu(&menuB);
    EXPECT_EQ(COpenMenus(), 0);
}

TEST(OpenMenus, MenuThatDiesWhileListedStopsCounting)
{
    CTestMenu menuKept;
    auto pmenuGone = std::make_unique<CTestMenu>();
    AddOpenMenu(pmenuGone.get());
    AddOpenMenu(&menuKept);
    pmenuGone.reset();
    EXPECT_EQ(COpenMenus(), 1);

    // The dead slot is dropped and the live menu stays tracked after it moved.
    CTestMenu menuNew;
    AddOpenMenu(&menuNew);
    EXPECT_EQ(COpenMenus(), 2);
    RemoveOpenMenu(&menuNew);
    RemoveOpenMenu(&menuKept);
    EXPECT_EQ(COpenMenus(), 0);
    EXPECT_EQ(menuKept.referrers.CEntry(), 0);
}

TEST(OpenMenus, RegistrationsFollowSlotsWhenTheListGrowsAndShrinks)
{
    std::vector<std::unique_ptr<CTestMenu>> apmenu;
    for (int i = 0; i < 40; ++i) {
        apmenu.push_back(std::make_unique<CTestMenu>());
        AddOpenMenu(apmenu.back().get());
    }
    EXPECT_EQ(COpenMenus(), 40);
    // Removing from the front moves every later slot; deaths must still clear the right slots.
    RemoveOpenMenu(apmenu[0].get());
    apmenu[39].reset();
    apmenu[20].reset();
    EXPECT_EQ(COpenMenus(), 37);
    EXPECT_EQ(apmenu[0]->referrers.CEntry(), 0);
    for (size_t i = 1; i < apmenu.size(); ++i) {
        if (!apmenu[i])
            continue;
        EXPECT_EQ(apmenu[i]->referrers.CEntry(), 1) << i;
        RemoveOpenMenu(apmenu[i].get());
        EXPECT_EQ(apmenu[i]->referrers.CEntry(), 0) << i;
    }
    EXPECT_EQ(COpenMenus(), 0);
}
