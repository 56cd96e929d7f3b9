#pragma once

// The cross-play web service: its requests, authorization and invite inbox. Complete when the
// program is loaded; torn down at exit. Main thread.
class CCpWebMgr
{
public:
    // Once per frame, after the invite listener's tick.
    void Update();
};

CCpWebMgr *PCpWebMgr();
