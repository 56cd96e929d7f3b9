#include "ne/core/bitset.h"

#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/scratchary.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kqwAll = ~uint64_t(0);

// Bits lo..hi (inclusive) of a word.
uint64_t QwMask(int iLo, int iHi)
{
    return (kqwAll >> (63 - iHi)) & (kqwAll << iLo);
}

} // namespace

CBitSet::~CBitSet()
{
    MemFree(m_pqw);
}

void CBitSet::Resize(int cBit)
{
    if (cBit < 0)
        cBit = 0;
    int cWordOld = CWord();
    int cWordNew = CWordFromCBit(cBit);
    if (cWordNew != cWordOld) {
        m_pqw = static_cast<uint64_t *>(PvAryRealloc(m_pqw, uint64_t(cWordOld) * sizeof(uint64_t),
                                                     uint64_t(cWordNew) * sizeof(uint64_t)));
        if (cWordNew > cWordOld)
            std::memset(m_pqw + cWordOld, 0, size_t(cWordNew - cWordOld) * sizeof(uint64_t));
    }
    m_cBit = cBit;
    ClearBitsPastEnd();
}

void CBitSet::ClearBitsPastEnd()
{
    if (m_cBit % 64 != 0)
        m_pqw[m_cBit / 64] &= QwMask(0, m_cBit % 64 - 1);
}

void CBitSet::Or(const CBitSet &other)
{
    int cWord = std::min(CWord(), other.CWord());
    for (int i = 0; i < cWord; ++i)
        m_pqw[i] |= other.m_pqw[i];
    if (cWord == CWord())
        ClearBitsPastEnd();
}

bool CBitSet::FAny() const
{
    int cWord = CWord();
    for (int i = 0; i < cWord; ++i) {
        if (m_pqw[i])
            return true;
    }
    return false;
}

bool CBitSet::FIntersects(const CBitSet &other) const
{
    int cWord = std::min(CWord(), other.CWord());
    for (int i = 0; i < cWord; ++i) {
        if (m_pqw[i] & other.m_pqw[i])
            return true;
    }
    return false;
}

void CBitSet::SetAll()
{
    int cWord = CWord();
    for (int i = 0; i < cWord; ++i)
        m_pqw[i] = kqwAll;
    if (cWord)
        ClearBitsPastEnd();
}

void CBitSet::SetRange(int iFirst, int iEnd)
{
    ApplyRange(iFirst, iEnd, true);
}

void CBitSet::ClearRange(int iFirst, int iEnd)
{
    ApplyRange(iFirst, iEnd, false);
}

void CBitSet::AssignRangeGrowing(int iFirst, int iEnd, bool fSet)
{
    if (fSet && iFirst < iEnd && iEnd > m_cBit)
        Resize(iEnd);
    ApplyRange(iFirst, iEnd, fSet);
}

void CBitSet::ApplyRange(int iFirst, int iEnd, bool fSet)
{
    iFirst = std::max(iFirst, 0);
    iEnd = std::min(iEnd, m_cBit);
    if (iFirst >= iEnd)
        return;
    int iWord0 = iFirst / 64;
    int iWord1 = (iEnd - 1) / 64;
    auto apply = [&](int iWord, uint64_t qwMask) {
        if (fSet)
            m_pqw[iWord] |= qwMask;
        else
            m_pqw[iWord] &= ~qwMask;
    };
    if (iWord0 == iWord1) {
        apply(iWord0, QwMask(iFirst % 64, (iEnd - 1) % 64));
        return;
    }
    apply(iWord0, QwMask(iFirst % 64, 63));
    for (int iWord = iWord0 + 1; iWord < iWord1; ++iWord)
        apply(iWord, kqwAll);
    apply(iWord1, QwMask(0, (iEnd - 1) % 64));
}

CScratchBitSet::CScratchBitSet(int cBit, memk memkSet)
{
    m_memk = memkSet;
    m_cBit = cBit > 0 ? cBit : 0;
    uint64_t cb = uint64_t(CWord()) * sizeof(uint64_t);
    m_pqw = static_cast<uint64_t *>(PvScratchAlloc(cb));
    if (cb)
        std::memset(m_pqw, 0, cb);
}

void CScratchBitSet::CopyFrom(const CBitSet &src, memk memkSet)
{
    m_memk = memkSet;
    if (m_pqw) {
        int cWord = CWord();
        int cWordCopy = std::min(cWord, src.CWord());
        std::memcpy(m_pqw, src.m_pqw, size_t(cWordCopy) * sizeof(uint64_t));
        std::memset(m_pqw + cWordCopy, 0, size_t(cWord - cWordCopy) * sizeof(uint64_t));
        ClearBitsPastEnd();
        return;
    }
    m_cBit = src.m_cBit;
    if (src.m_pqw) {
        uint64_t cb = uint64_t(CWord()) * sizeof(uint64_t);
        m_pqw = static_cast<uint64_t *>(PvScratchAlloc(cb));
        if (cb)
            std::memcpy(m_pqw, src.m_pqw, cb);
    }
}
