#include "ne/damage/attackid.h"

namespace {

// The last attack id handed out. Main thread.
int32_t s_idAttackLast = 0;

} // namespace

int32_t DamageAttackIdNew()
{
    // Wraps past the largest id; -1 stays reserved for "none".
    s_idAttackLast = s_idAttackLast == INT32_MAX ? 0 : s_idAttackLast + 1;
    return s_idAttackLast;
}
