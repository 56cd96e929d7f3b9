#include "ne/online/neterrorqueue.h"

#include "ne/core/frameclock.h"
#include "ne/core/str.h"
#include "ne/online/telemetry.h"

#include <cstdio>

namespace {

constexpr int32_t kdtickRepeat = 120 * TICKS_PER_SECOND;

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

} // namespace

CNetErrorQueue *PNetErrorQueue()
{
    static CNetErrorQueue s_neterrorqueue;
    return &s_neterrorqueue;
}

bool CNetErrorQueue::FRecent(uint32_t code) const
{
    for (int i = 0; i < m_cRecent; ++i) {
        if (m_arecent[i].code == code && TickNow() - m_arecent[i].tick < kdtickRepeat)
            return true;
    }
    return false;
}

void CNetErrorQueue::Report(uint32_t code, const char *, int)
{
    if (code >= 0x8C000001u && code <= 0x8C000004u)
        return;
    // Read without the update's lock: a repeat racing the update may get through.
    if (FRecent(code))
        return;
    const int32_t iWrite = m_iWrite.load();
    for (int32_t i = m_iRead; i != iWrite; i = (i + 1) % s_cSlot) {
        if (m_aslot[i].code.load() == code && m_aslot[i].state.load() == 2)
            return;
    }
    int32_t iClaim = m_iWrite.load();
    while (!m_iWrite.compare_exchange_weak(iClaim, (iClaim + 1) % s_cSlot)) {
    }
    int32_t stateFree = 0;
    if (!m_aslot[iClaim].state.compare_exchange_strong(stateFree, 1))
        return; // all eight in use: dropped
    m_aslot[iClaim].code.store(code);
    m_aslot[iClaim].state.store(2, std::memory_order_release);
}

void CNetErrorQueue::Update()
{
    for (;;) {
        SSlot &slot = m_aslot[m_iRead];
        const int32_t state = slot.state.load(std::memory_order_acquire);
        if (state == 0 || state == 1)
            return;
        const uint32_t code = slot.code.load();
        if (state == 2 && !FRecent(code)) {
            char szCode[16];
            std::snprintf(szCode, sizeof(szCode), "0x%08x", code);
            PGameTelemetry()->LogSystemDialog(CStr(szCode), CStr("err"), CStr("err"));
            int i = 0;
            while (i < m_cRecent && TickNow() - m_arecent[i].tick > kdtickRepeat)
                ++i;
            for (int j = i; j < m_cRecent; ++j)
                m_arecent[j - i] = m_arecent[j];
            m_cRecent -= i;
            if (m_cRecent == s_cRecent) {
                for (int j = 1; j < m_cRecent; ++j)
                    m_arecent[j - 1] = m_arecent[j];
                --m_cRecent;
            }
            m_arecent[m_cRecent++] = {code, TickNow()};
        }
        // The platform's error dialog has nothing to show on this platform: a shown code is
        // done at once, so the codes behind it are not held up.
        slot.state.store(0);
        m_iRead = (m_iRead + 1) % s_cSlot;
    }
}
