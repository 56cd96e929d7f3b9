#include "ne/online/accountlink.h"

#include "ne/boot/platformidentity.h"
#include "ne/core/frameclock.h"

#include <string>

namespace {

constexpr int32_t kStateReset = -1;
constexpr int32_t kStateStart = 1;
constexpr int32_t kStateTicketReady = 2;
constexpr int32_t kStateTicketFailed = -2;
constexpr int32_t kStateTicketRequested = 1000;
constexpr int32_t kStatusReset = -1;
constexpr int32_t kticksRetry = TICKS_PER_SECOND; // a failed ticket is asked for again after a second

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

} // namespace

CAccountLink::CAccountLink() : m_tickLastRequest(TICK_NEVER) {}

CAccountLink *PAccountLink()
{
    static CAccountLink s_accountlink;
    return &s_accountlink;
}

void CAccountLink::SetState(int32_t state)
{
    m_prevState = m_state;
    m_state = state;
}

void CAccountLink::Init()
{
    SetState(kStateStart);
}

void CAccountLink::Update()
{
    const bool fRetry = m_state == kStateTicketFailed && TickNow() - m_tickLastRequest >= kticksRetry;
    if (m_state != kStateStart && !fRetry)
        return;
    m_strTicketHex = CStr();
    SetState(kStateTicketRequested);
    m_tickLastRequest = TickNow();
    const bool fAsked =
        RequestPlatformSessionTicket([this](const uint8_t *pbTicket, uint32_t cbTicket, bool fOk) {
            OnSessionTicket(pbTicket, cbTicket, fOk);
        });
    if (!fAsked)
        SetState(kStateTicketFailed);
}

void CAccountLink::OnSessionTicket(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk)
{
    if (m_state == kStateReset)
        return;
    if (!fOk || !pbTicket) {
        SetState(kStateTicketFailed);
        return;
    }
    static const char s_szHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size_t(cbTicket) * 2);
    for (uint32_t ib = 0; ib < cbTicket; ++ib) {
        hex += s_szHex[pbTicket[ib] >> 4];
        hex += s_szHex[pbTicket[ib] & 0xF];
    }
    m_strTicketHex = CStr(hex.c_str(), uint64_t(hex.size()));
    SetState(kStateTicketReady);
}

void CAccountLink::Shutdown()
{
    m_strTicketHex = CStr();
    m_strToken = CStr();
    m_strAccountId = CStr();
    m_strOriginId = CStr();
    m_strSigninId = CStr();
    m_strDisplayName = CStr();
    m_originIdValue = 0;
    m_isChild = 0;
    CancelPlatformSessionTicket();
    SetState(kStateReset);
    m_status = kStatusReset;
}
