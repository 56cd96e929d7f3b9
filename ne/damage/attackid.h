#pragma once

#include <cstdint>

// A new attack id from the global counter (incremented first). Main thread.
int32_t DamageAttackIdNew();
