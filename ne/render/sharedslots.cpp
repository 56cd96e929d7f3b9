#include "ne/render/sharedslots.h"

namespace {

constexpr int kcSharedSlot = 64;

uint32_t s_awSlot[kcSharedSlot] = {};
int s_cSlotTaken = 0;

} // namespace

uint32_t *PopFreeSlot()
{
    return s_cSlotTaken < kcSharedSlot ? &s_awSlot[s_cSlotTaken++] : nullptr;
}
