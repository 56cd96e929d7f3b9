#include "ne/script/valuereleaselist.h"

#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/script/basic.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/variant.h"

#include <cstring>
#include <utility>

namespace {

uint64_t EntryOf(int32_t ib, vark vk)
{
    return uint64_t(uint32_t(ib)) | uint64_t(vk) << 32;
}

constexpr int64_t kcbRangeMin = 8;

} // namespace

int CValueReleaseList::ILowerBound(int32_t ib) const
{
    int iLow = 0;
    int iHigh = m_c;
    while (iLow < iHigh) {
        const int iMid = (iLow + iHigh) / 2;
        if (IbEntry(iMid) < ib)
            iLow = iMid + 1;
        else
            iHigh = iMid;
    }
    return iLow;
}

void CValueReleaseList::RemoveAt(int i)
{
    uint64_t *pentry = Pentries();
    memmove(pentry + i, pentry + i + 1, size_t(m_c - i - 1) * sizeof(uint64_t));
    --m_c;
}

bool CValueReleaseList::FInsertAt(int i, uint64_t entry)
{
    if (m_c == m_cAlloc) {
        const int cAllocNew = CCapacityHeapRule(m_c + 1);
        auto *pentryNew = static_cast<uint64_t *>(PvAllocAligned(uint64_t(cAllocNew) * sizeof(uint64_t), 16));
        if (!pentryNew)
            return false;
        memcpy(pentryNew, Pentries(), size_t(m_c) * sizeof(uint64_t));
        MemFree(m_pentryHeap);
        m_pentryHeap = pentryNew;
        m_cAlloc = cAllocNew;
    }
    uint64_t *pentry = Pentries();
    memmove(pentry + i + 1, pentry + i, size_t(m_c - i) * sizeof(uint64_t));
    pentry[i] = entry;
    ++m_c;
    return true;
}

vark CValueReleaseList::SetKind(const void *pv, vark vk)
{
    const int32_t ib = int32_t(static_cast<const uint8_t *>(pv) - m_pbBase);
    const int i = ILowerBound(ib);
    const bool fRef = FVarkIsRef(vk);
    if (i < m_c && IbEntry(i) == ib) {
        const vark vkOld = VkEntry(i);
        if (fRef)
            Pentries()[i] = EntryOf(ib, vk);
        else
            RemoveAt(i);
        return vkOld;
    }
    if (fRef)
        FInsertAt(i, EntryOf(ib, vk));
    return kVarkNone;
}

void CValueReleaseList::ReleaseAll()
{
    while (m_c > 0) {
        const int i = m_c - 1;
        const int32_t ib = IbEntry(i);
        const vark vk = VkEntry(i);
        --m_c;
        ScriptValue::Release(m_pbBase + ib, vk);
    }
}

void CValueReleaseList::Destroy()
{
    ReleaseAll();
    MemFree(m_pentryHeap);
    m_pentryHeap = nullptr;
    m_cAlloc = s_cEntryInline;
}

void CValueReleaseList::ReleaseRange(const void *pv, int64_t cb)
{
    if (cb < kcbRangeMin)
        return;
    const int64_t ibLow = static_cast<const uint8_t *>(pv) - m_pbBase;
    const int64_t ibHigh = ibLow + cb;
    for (int i = m_c - 1; i >= 0; --i) {
        const int32_t ib = IbEntry(i);
        if (ib < ibLow)
            break;
        if (ib >= ibHigh)
            continue;
        const vark vk = VkEntry(i);
        RemoveAt(i);
        ScriptValue::Release(m_pbBase + ib, vk);
    }
}

void CValueReleaseList::MoveWeak(void *pvNew, void *pvOld, vark vk)
{
    if (vk == kVarkVariant) {
        CVariant::MoveWeakRef(static_cast<CVariant *>(pvNew), static_cast<CVariant *>(pvOld));
        return;
    }
    if (vk != kVarkObject)
        return;
    CBasic *pbasic = *static_cast<CBasic **>(pvNew);
    if (pbasic && pbasic->FWeakRefs())
        pbasic->referrers.Replace(pvOld, pvNew);
}

void CValueReleaseList::MoveRange(const void *pvNew, const void *pvOld, int64_t cb)
{
    if (cb < kcbRangeMin)
        return;
    const int64_t ibLow = static_cast<const uint8_t *>(pvOld) - m_pbBase;
    const int64_t ibHigh = ibLow + cb;
    const int64_t dib = static_cast<const uint8_t *>(pvNew) - static_cast<const uint8_t *>(pvOld);
    // The moved entries are taken out and put back at their new offsets, which keeps the
    // list sorted whatever the move overlaps.
    int cMoved = 0;
    uint64_t aentryMoved[s_cEntryInline];
    uint64_t *pentryMoved = aentryMoved;
    for (int i = 0; i < m_c; ++i) {
        const int32_t ib = IbEntry(i);
        if (ib >= ibLow && ib < ibHigh)
            ++cMoved;
    }
    if (cMoved == 0)
        return;
    if (cMoved > s_cEntryInline)
        pentryMoved = static_cast<uint64_t *>(PvAllocAligned(uint64_t(cMoved) * sizeof(uint64_t), 16));
    int cTaken = 0;
    for (int i = m_c - 1; i >= 0; --i) {
        const int32_t ib = IbEntry(i);
        if (ib < ibLow || ib >= ibHigh)
            continue;
        const vark vk = VkEntry(i);
        pentryMoved[cTaken++] = EntryOf(int32_t(ib + dib), vk);
        RemoveAt(i);
        MoveWeak(m_pbBase + ib + dib, m_pbBase + ib, vk);
    }
    for (int i = 0; i < cTaken; ++i) {
        const int32_t ib = int32_t(uint32_t(pentryMoved[i]));
        FInsertAt(ILowerBound(ib), pentryMoved[i]);
    }
    if (pentryMoved != aentryMoved)
        MemFree(pentryMoved);
}

void CValueReleaseList::Rebase(uint8_t *pbBaseNew)
{
    if (pbBaseNew == m_pbBase)
        return;
    uint8_t *pbBaseOld = m_pbBase;
    m_pbBase = pbBaseNew;
    if (!pbBaseOld || !pbBaseNew)
        return;
    for (int i = 0; i < m_c; ++i)
        MoveWeak(pbBaseNew + IbEntry(i), pbBaseOld + IbEntry(i), VkEntry(i));
}

void CValueReleaseList::Swap(CValueReleaseList &other)
{
    std::swap(m_pbBase, other.m_pbBase);
    std::swap(m_pentryHeap, other.m_pentryHeap);
    std::swap(m_c, other.m_c);
    std::swap(m_cAlloc, other.m_cAlloc);
    std::swap(m_aentryInline, other.m_aentryInline);
}
