#include "ne/online/wqwebpages.h"

#include "ne/core/slotheap.h"
#include "ne/online/slotheaps.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Guards the page heap and its count from both threads.
std::mutex &PageLock()
{
    static std::mutex s_mutex;
    return s_mutex;
}

int32_t s_cPageUsed = 0;

} // namespace

SWqwebPage *PAllocWqwebPage()
{
    std::lock_guard lock(PageLock());
    if (s_cPageUsed >= kcWqwebPage)
        return nullptr;
    SWqwebPage *ppage = static_cast<SWqwebPage *>(g_slotheapWqwebRequestPage.PvAlloc());
    if (!ppage)
        return nullptr;
    ppage->m_pNext = nullptr;
    ++s_cPageUsed;
    return ppage;
}

void FreeWqwebPages(SWqwebPage *ppageFirst)
{
    std::lock_guard lock(PageLock());
    while (ppageFirst) {
        SWqwebPage *ppageNext = ppageFirst->m_pNext;
        g_slotheapWqwebRequestPage.Free(ppageFirst);
        --s_cPageUsed;
        ppageFirst = ppageNext;
    }
}

int32_t CWqwebPagesUsed()
{
    std::lock_guard lock(PageLock());
    return s_cPageUsed;
}

bool CWqwebPageWriter::FWrite(const void *pv, uint64_t cb)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pv);
    while (cb > 0) {
        uint64_t ibPage = m_cb % kcbWqwebPage;
        if (!m_ppageLast || (ibPage == 0 && m_cb > 0)) {
            SWqwebPage *ppage = PAllocWqwebPage();
            if (!ppage)
                return false;
            (m_ppageLast ? m_ppageLast->m_pNext : m_ppageFirst) = ppage;
            m_ppageLast = ppage;
            ibPage = 0;
        }
        const uint64_t cbCopy = std::min<uint64_t>(cb, kcbWqwebPage - ibPage);
        std::memcpy(m_ppageLast->m_ab + ibPage, pb, cbCopy);
        m_cb += cbCopy;
        pb += cbCopy;
        cb -= cbCopy;
    }
    return true;
}

void CWqwebPageWriter::Reset()
{
    FreeWqwebPages(PDetach());
}

SWqwebPage *CWqwebPageWriter::PDetach()
{
    SWqwebPage *ppage = m_ppageFirst;
    m_ppageFirst = m_ppageLast = nullptr;
    m_cb = 0;
    return ppage;
}

void CWqwebPageReader::Attach(SWqwebPage *ppageFirst, uint64_t cb, bool fOwned)
{
    Reset();
    m_ppageFirst = m_ppageCur = ppageFirst;
    m_cb = cb;
    m_fOwned = fOwned;
}

uint64_t CWqwebPageReader::CbRead(void *pv, uint64_t cb)
{
    uint8_t *pb = static_cast<uint8_t *>(pv);
    uint64_t cbRead = 0;
    while (cbRead < cb && m_ib < m_cb && m_ppageCur) {
        const uint64_t ibPage = m_ib % kcbWqwebPage;
        const uint64_t cbCopy = std::min({cb - cbRead, uint64_t(kcbWqwebPage) - ibPage, m_cb - m_ib});
        std::memcpy(pb + cbRead, m_ppageCur->m_ab + ibPage, cbCopy);
        cbRead += cbCopy;
        m_ib += cbCopy;
        if (m_ib % kcbWqwebPage == 0)
            m_ppageCur = m_ppageCur->m_pNext;
    }
    return cbRead;
}

void CWqwebPageReader::Reset()
{
    if (m_fOwned)
        FreeWqwebPages(m_ppageFirst);
    m_ppageFirst = m_ppageCur = nullptr;
    m_ib = m_cb = 0;
    m_fOwned = false;
}
