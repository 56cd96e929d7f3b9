#pragma once

// The read-ahead manager: the pool of chunk buffers that movie and streamed
// sound reads fill ahead of their play position. One global object.
class CFracMgr
{
public:
    // Start-up phase 2: the chunk pool; streams cannot be opened before.
    void Init();
};

extern CFracMgr g_fracmgr;
