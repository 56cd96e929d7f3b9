#include "ne/online/httpclient.h"

CHttpClient *PHttpClient()
{
    static CHttpClient s_httpclient;
    return &s_httpclient;
}

void CHttpClient::Open()
{
    // This host has no HTTP transport yet, so no session can be opened: the client stays
    // closed and no worker starts (nothing would wake or stop them).
}
