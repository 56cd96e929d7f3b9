#pragma once

class CStaticLock;

// The cross-play web service: its requests, authorization and invite inbox. Complete when the
// program is loaded; torn down at exit. Main thread.
class CCpWebMgr
{
public:
    // Once per frame, after the invite listener's tick.
    void Update();
};

CCpWebMgr *PCpWebMgr();
extern CCpWebMgr g_cpwebmgr;

// Guards the cross-play service's requests; any thread, including initialisers that run
// before this file's own.
CStaticLock *PCpWebLock();
