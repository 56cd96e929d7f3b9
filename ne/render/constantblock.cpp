#include "ne/render/constantblock.h"

#include <cstring>
#include <new>

namespace {

alignas(kcbConstantBlockAlign) const unsigned char s_abEmpty[kcbConstantBlockAlign] = {};

} // namespace

SConstantBlock AllocConstantBlockPersistent(uint32_t cb)
{
    const uint64_t cbRounded =
        (uint64_t(cb) + kcbConstantBlockAlign - 1) / kcbConstantBlockAlign * kcbConstantBlockAlign;
    void *pv = ::operator new(size_t(cbRounded), std::align_val_t(kcbConstantBlockAlign), std::nothrow);
    if (!pv)
        return {};
    std::memset(pv, 0, size_t(cbRounded));
    return {pv, reinterpret_cast<uintptr_t>(pv)};
}

void FreeConstantBlockPersistent(SConstantBlock *pblock)
{
    if (pblock->pv && pblock->pv != s_abEmpty)
        ::operator delete(pblock->pv, std::align_val_t(kcbConstantBlockAlign));
    *pblock = {};
}

const SConstantBlock &EmptyConstantBlock()
{
    static const SConstantBlock s_block = {const_cast<unsigned char *>(s_abEmpty),
                                           reinterpret_cast<uintptr_t>(s_abEmpty)};
    return s_block;
}
