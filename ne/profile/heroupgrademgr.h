#pragma once

#include "ne/object/lo.h"

#include <cstdint>

constexpr int32_t kcidHeroUpgradeManager = 442;

// The hero-upgrade manager the world data places once. It adds no fields: the points it speaks
// for are the profile's; its presence tells other code that upgrades and their reports are in
// play. The instance registers itself for PHeroUpgradeMgr while it exists.
class CHeroUpgradeManager : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidHeroUpgradeManager)

    CHeroUpgradeManager();
    ~CHeroUpgradeManager() override;
};

// The manager while one is spawned, else null.
CHeroUpgradeManager *PHeroUpgradeMgr();
