#pragma once

// The engine's HTTP and HTTPS client. Opened once at start-up; its workers serve the online
// services. Main thread for Open.
class CHttpClient
{
public:
    // Start-up phase 2: opens the session and starts the workers; when no session can be
    // opened the client stays closed and no worker starts.
    void Open();

    bool m_fOpen = false;
};

CHttpClient *PHttpClient();
