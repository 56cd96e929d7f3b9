#include "ne/online/networkpacks.h"

CNetworkPacks g_networkpacks;
