#pragma once

#include "ne/core/ary.h"

#include <cstdint>

// The local users by their platform SDK user ids, the signed-in user first. The SDK's sign-in
// puts its user at entry 0; without the SDK the list stays empty. Main thread; no lock.
CAry<int32_t> *PLocalUserIds();
