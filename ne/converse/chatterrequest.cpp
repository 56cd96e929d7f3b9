#include "ne/converse/chatterrequest.h"

#include "ne/converse/slotheaps.h"
#include "ne/core/slotheap.h"

extern const uint32_t g_cbCChatterRequest = sizeof(CChatterRequest);

namespace {

// Requests are numbered in the order they are made, across all managers.
int32_t s_nSerialLast = 0;

} // namespace

CChatterRequest::CChatterRequest(int32_t chatk, CStep *pstepSpeaker)
    : m_nSerial(++s_nSerialLast), m_chatk(chatk)
{
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_pstepSpeaker), reinterpret_cast<CBasic *>(pstepSpeaker));
}

CChatterRequest::~CChatterRequest()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pcnv));
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pstepSpeaker));
}

void *CChatterRequest::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapChatterRequest.m_cbStride)
        return nullptr;
    return g_slotheapChatterRequest.PvAlloc();
}

void CChatterRequest::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapChatterRequest.Free(pv);
}

void CChatterRequest::Finish(int32_t chatrejk)
{
    if (FFinished())
        return;
    m_chatrejk = chatrejk;
    m_state = kstateRejected;
}
