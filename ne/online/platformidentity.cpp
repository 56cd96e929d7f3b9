#include "ne/online/platformidentity.h"

SLocalPlatformIdentity g_localPlatformIdentity = {};
