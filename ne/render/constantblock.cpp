#include "ne/render/constantblock.h"

#include <cstring>
#include <new>

namespace {

alignas(kcbConstantBlockAlign) const unsigned char s_abEmpty[kcbConstantBlockAlign] = {};

} // namespace

// The block sits on a 256-byte boundary inside a larger heap block whose address is kept just
// in front of it, so the boundary holds whatever alignment the heap gives.
SConstantBlock AllocConstantBlockPersistent(uint32_t cb)
{
    const uint64_t cbRounded =
        (uint64_t(cb) + kcbConstantBlockAlign - 1) / kcbConstantBlockAlign * kcbConstantBlockAlign;
    void *pvRaw = ::operator new(size_t(cbRounded + kcbConstantBlockAlign + sizeof(void *)), std::nothrow);
    if (!pvRaw)
        return {};
    const uintptr_t uAligned =
        (reinterpret_cast<uintptr_t>(pvRaw) + sizeof(void *) + kcbConstantBlockAlign - 1) &
        ~uintptr_t(kcbConstantBlockAlign - 1);
    void *pv = reinterpret_cast<void *>(uAligned);
    std::memcpy(static_cast<unsigned char *>(pv) - sizeof(void *), &pvRaw, sizeof(void *));
    std::memset(pv, 0, size_t(cbRounded));
    return {pv, uAligned};
}

void FreeConstantBlockPersistent(SConstantBlock *pblock)
{
    if (pblock->pv && pblock->pv != s_abEmpty) {
        void *pvRaw;
        std::memcpy(&pvRaw, static_cast<unsigned char *>(pblock->pv) - sizeof(void *), sizeof(void *));
        ::operator delete(pvRaw);
    }
    *pblock = {};
}

const SConstantBlock &EmptyConstantBlock()
{
    static const SConstantBlock s_block = {const_cast<unsigned char *>(s_abEmpty),
                                           reinterpret_cast<uintptr_t>(s_abEmpty)};
    return s_block;
}
