#include "ne/online/localusers.h"

namespace {

CAry<int32_t> s_aryLocalUserId(MEMK_Ary);

} // namespace

CAry<int32_t> *PLocalUserIds()
{
    return &s_aryLocalUserId;
}
