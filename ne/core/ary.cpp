#include "ne/core/ary.h"

#include "ne/core/heap.h"

#include <bit>

namespace {

constexpr int kCapacityMin = 8;
constexpr int kCapacityDoublingEnd = 512; // from here on, growth by quarters
constexpr uint64_t kcbAlignAry = 16;

int CapacityBelowQuarters(int cNeeded)
{
    if (cNeeded <= kCapacityMin)
        return kCapacityMin;
    return int(std::bit_ceil(uint32_t(cNeeded)));
}

int CapacitySaturated(uint64_t c)
{
    return int(c < uint64_t(kcAryMax) ? c : uint64_t(kcAryMax));
}

} // namespace

int CCapacityHeapRule(int cNeeded)
{
    if (cNeeded < kCapacityDoublingEnd)
        return CapacityBelowQuarters(cNeeded);
    uint64_t cQuarter = std::bit_floor(uint32_t(cNeeded)) / 4;
    return CapacitySaturated((uint64_t(cNeeded) + cQuarter - 1) / cQuarter * cQuarter);
}

int CCapacityScratchRule(int cNeeded)
{
    if (cNeeded < kCapacityDoublingEnd)
        return CapacityBelowQuarters(cNeeded);
    return CapacitySaturated(uint64_t(cNeeded) + uint64_t(cNeeded) / 4);
}

void *PvAryRealloc(void *pvOld, uint64_t cbCopy, uint64_t cbNew)
{
    void *pvNew = nullptr;
    if (cbNew != 0) {
        SAllocDesc desc = {cbNew, kcbAlignAry};
        pvNew = PvAllocDesc(&desc);
        if (!pvNew)
            FatalOutOfMemory(cbNew, "array buffer");
        if (cbCopy != 0)
            std::memcpy(pvNew, pvOld, cbCopy < cbNew ? cbCopy : cbNew);
    }
    MemFree(pvOld);
    return pvNew;
}
