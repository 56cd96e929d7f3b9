#include "ne/online/tnwnet.h"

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
    // Nothing to take over: no worker runs without the SDK.
}

SSessionMember CTnwNet::OwnMember() const
{
    if (!FOnline())
        return SSessionMember::None();
    return SSessionMember{m_identity, m_accountId};
}
