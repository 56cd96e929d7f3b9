#include "ne/profile/upgradegrant.h"

int32_t g_cUpgradeGrant = 0;
