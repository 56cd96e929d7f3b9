#include "ne/file/packpager.h"

CPackPager g_packpager;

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
