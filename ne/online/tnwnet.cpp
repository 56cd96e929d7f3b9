#include "ne/online/tnwnet.h"

#include <atomic>

namespace {

constexpr uint64_t kusTokenInterval = 600000000; // the token step runs again after 600 seconds

bool FMoveWord(int32_t *pword, int32_t from, int32_t to)
{
    return std::atomic_ref<int32_t>(*pword).compare_exchange_strong(from, to, std::memory_order_acq_rel);
}

} // namespace

CTnwNet *PTnwNet()
{
    static CTnwNet s_tnwnet;
    return &s_tnwnet;
}

void CTnwNet::Start()
{
    // Without the SDK no worker runs and the access state stays offline.
}

void CTnwNet::Update()
{
    // The token result, after every token step: at each access change and every 600 seconds.
    if (FMoveWord(&m_tokenWord, kwordPublished, kwordReading)) {
        // A copy of the text: the worker's string is its own again once the word is free.
        m_strAccessTokenCopy = CStr(m_strAccessToken.Psz());
        m_environmentCopy = m_environment;
        FMoveWord(&m_tokenWord, kwordReading, kwordFree);
        m_fAccountReady = m_fUserProfilePending = !m_strAccessTokenCopy.FEmpty();
    }
}

void CTnwNet::TokenStep()
{
    const uint64_t usNow = uint64_t(g_frameclock.m_usUtc);
    if (m_fTokenDone && usNow < m_usNextToken)
        return;
    if (!FMoveWord(&m_tokenWord, kwordFree, kwordWriting))
        return; // the last result has not been taken yet
    // The account's environment comes from the SDK's authorization answer; without it the
    // environment stays unknown, and the account counts as ready all the same.
    m_strAccessToken = m_workerState == TNWACCESSK_Accessible ? CStr("not-a-token") : CStr();
    m_environment = -1;
    m_usNextToken = usNow + kusTokenInterval;
    FMoveWord(&m_tokenWord, kwordWriting, kwordPublished);
    m_fTokenDone = true;
}

SSessionMember CTnwNet::OwnMember() const
{
    if (!FOnline())
        return SSessionMember::None();
    return SSessionMember{m_identity, m_accountId};
}
