#include "ne/reflect/subset.h"

bool FCompareByOp(int32_t count, int32_t total, int32_t op, int32_t n)
{
    switch (op) {
    case SUBSETK_All:
        return count == total;
    case SUBSETK_Any:
        return count > 0;
    case SUBSETK_AtLeast:
        return count >= n;
    case SUBSETK_AtMost:
        return count <= n;
    case SUBSETK_Exactly:
        return count == n;
    case SUBSETK_AllSlack:
        // A 32-bit difference, wrapping as the stored counts do.
        return static_cast<int32_t>(static_cast<uint32_t>(total) - static_cast<uint32_t>(count)) <= n;
    }
    return false;
}
