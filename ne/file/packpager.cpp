#include "ne/file/packpager.h"

namespace {

// The pager's page records.
constexpr int kcbPage = 24;
constexpr uint64_t kcbPageAlign = 8;
constexpr int kcPageInitial = 2560;
constexpr int kcPageGrow = 128;

} // namespace

CPackPager g_packpager;

CPackPager::CPackPager()
    : m_slotheapPage(MEMK_PackPager, kcPageInitial, kcPageGrow, CSlotHeap::s_cBlockUnbounded,
                     "CPackPager::m_slotheapPage", 0, kcbPageAlign, kcbPage)
{
}

void CPackPager::FlushDeferred()
{
    if (m_aryhashFailed.FEmpty())
        return;
    m_aryhashFailed.Free();
    m_fDirty = 1;
}

void CPackPager::AddFailed(uint64_t hashPack)
{
    for (uint64_t hash : m_aryhashFailed) {
        if (hash == hashPack)
            return;
    }
    m_aryhashFailed.Append(hashPack);
}
