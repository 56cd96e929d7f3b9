#pragma once

#include "ne/core/memk.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// Plain bit sets over 64-bit words for temporary membership tests: bit i is
// bit i % 64 of word i / 64, and bits at or beyond the count stay 0. No lock:
// a set is used by one thread (a scratch set by the thread owning its words).

// Bit set whose words are on the default heap.
class CBitSet
{
public:
    CBitSet() = default;
    CBitSet(const CBitSet &) = delete;
    CBitSet &operator=(const CBitSet &) = delete;
    ~CBitSet();

    // Keeps the words that stay, zeroes new ones and clears the bits beyond
    // the new count.
    void Resize(int cBit);

    int CBit() const { return m_cBit; }
    int CWord() const { return CWordFromCBit(m_cBit); }
    static int CWordFromCBit(int cBit) { return cBit > 0 ? int((uint64_t(cBit) + 63) / 64) : 0; }

    bool FIsSet(int i) const { return (m_pqw[i >> 6] >> (i & 63)) & 1; }
    void SetBit(int i) { m_pqw[i >> 6] |= uint64_t(1) << (i & 63); }
    void ClearBit(int i) { m_pqw[i >> 6] &= ~(uint64_t(1) << (i & 63)); }
    // False outside the set, where every bit reads 0.
    bool FIsSetChecked(int i) const { return i >= 0 && i < m_cBit && FIsSet(i); }

    // ORs the other set in, over the words both sets have.
    void Or(const CBitSet &other);
    bool FAny() const;
    bool FIntersects(const CBitSet &other) const;
    void SetAll();
    // Half-open range [iFirst, iEnd), clipped to the set; empty when
    // iFirst >= iEnd.
    void SetRange(int iFirst, int iEnd);
    void ClearRange(int iFirst, int iEnd);
    // Sets or clears [iFirst, iEnd); setting grows the set to iEnd first, for sets whose size
    // is only known from the ranges written into them.
    void AssignRangeGrowing(int iFirst, int iEnd, bool fSet);

    // Calls fn(int index) for every set bit in ascending order.
    template <class TFn> void ForEachSet(TFn &&fn) const
    {
        int cWord = CWord();
        for (int iWord = 0; iWord < cWord; ++iWord) {
            for (uint64_t qw = m_pqw[iWord]; qw; qw &= qw - 1)
                fn(iWord * 64 + std::countr_zero(qw));
        }
    }

    int m_cBit = 0;              // bits
    uint64_t *m_pqw = nullptr;   // CWord() words, aligned 16
    memk m_memk = MEMK_BitArray; // statistics only

protected:
    // Clears the bits of the last word at or beyond the count.
    void ClearBitsPastEnd();

private:
    void ApplyRange(int iFirst, int iEnd, bool fSet);
};

static_assert(sizeof(CBitSet) == 24);

// Bit set whose words are on the calling thread's scratch stack: valid only
// until the frame open at its making is popped, which reclaims the words.
// It cannot be resized (the words are not the default heap's).
class CScratchBitSet : public CBitSet
{
public:
    // cBit zeroed bits, aligned 16.
    explicit CScratchBitSet(int cBit, memk memkSet = MEMK_BitArray);
    ~CScratchBitSet() { m_pqw = nullptr; }

    // With words already: copies this set's words from the source, as far as
    // the source has them (the rest are cleared). Without: takes the source's
    // bit count and a scratch copy of its words.
    void CopyFrom(const CBitSet &src, memk memkSet);

    void Resize(int cBit) = delete;
};
static_assert(offsetof(CBitSet, m_pqw) == 8 && offsetof(CBitSet, m_memk) == 16);
