#include "ne/online/neterrorqueue.h"

CNetErrorQueue *PNetErrorQueue()
{
    static CNetErrorQueue s_neterrorqueue;
    return &s_neterrorqueue;
}

void CNetErrorQueue::Update()
{
    // Nothing reports network errors yet, so no code waits to be shown.
}
