#include "ne/online/accountlink.h"

CAccountLink *PAccountLink()
{
    static CAccountLink s_accountlink;
    return &s_accountlink;
}

void CAccountLink::Init()
{
    m_state = 1;
}

void CAccountLink::Update()
{
    // No link request is made yet: nothing to poll.
}

void CAccountLink::Shutdown()
{
    // No request, response or ticket was ever taken, so only the state goes back.
    m_state = -1;
}
