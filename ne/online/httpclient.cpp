#include "ne/online/httpclient.h"

#include "ne/core/threadpresets.h"

namespace {

constexpr int kiPresetHttp = 12;

} // namespace

CHttpClient g_httpclient;

CHttpClient::CHttpClient()
{
    for (SWorker &worker : m_aworker)
        ConfigurePlatformThread(&worker.m_thread, kiPresetHttp);
}

CHttpClient *PHttpClient()
{
    return &g_httpclient;
}

void CHttpClient::Open()
{
    // This host has no HTTP transport yet, so no session can be opened: the client stays
    // closed and no worker starts (nothing would wake or stop them).
}
