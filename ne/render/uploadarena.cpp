#include "ne/render/uploadarena.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<uint8_t *> s_pbArena{nullptr};
std::atomic<uint64_t> s_ibArena{0};

uint8_t *PbArena()
{
    uint8_t *pb = s_pbArena.load(std::memory_order_acquire);
    if (pb)
        return pb;
    auto *pbNew = static_cast<uint8_t *>(std::aligned_alloc(256, kcbUploadArena));
    if (s_pbArena.compare_exchange_strong(pb, pbNew, std::memory_order_acq_rel))
        return pbNew;
    std::free(pbNew);
    return pb;
}

} // namespace

void *AllocAtomicBump(uint32_t cb, uint32_t cbAlign)
{
    if (cb == 0 || cbAlign == 0 || (cbAlign & (cbAlign - 1)) != 0)
        return nullptr;
    uint8_t *pbBase = PbArena();
    if (!pbBase)
        return nullptr;
    // Taking the worst-case padding keeps the bump a single fetch-and-add.
    const uint64_t cbTake = uint64_t(cb) + cbAlign - 1;
    const uint64_t ib = s_ibArena.fetch_add(cbTake, std::memory_order_relaxed);
    if (ib + cbTake > kcbUploadArena)
        return nullptr;
    const uintptr_t p = reinterpret_cast<uintptr_t>(pbBase + ib);
    return reinterpret_cast<void *>((p + cbAlign - 1) & ~uintptr_t(cbAlign - 1));
}

void ResetUploadArena()
{
    s_ibArena.store(0, std::memory_order_relaxed);
}
