#include "ne/input/usermgr.h"

#include "ne/core/platform_time.h"
#include "ne/online/localusers.h"

CUserManager g_usermgr;
bool g_fKeyboardActive = false;

CUserManager::CUserManager() : m_idleState(kIdleActive), m_qpcIdleStart(ksd::Platform::MonotonicTicks()) {}

void CUserManager::SetIdleState(int32_t state)
{
    if (state == m_idleState)
        return;
    m_idleState = state;
    m_qpcIdleStart = ksd::Platform::MonotonicTicks();
}

void UpdateControllers(CUserManager *)
{
    // The platform input service is not built yet: there is no device slot to read, so the pad
    // slots and the input mode flags keep their start values.
}

int32_t GetMainUserId()
{
    const CAry<int32_t> *paryId = PLocalUserIds();
    return paryId->FEmpty() ? -1 : (*paryId)[0];
}
