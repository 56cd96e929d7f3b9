#pragma once

class CStaticLock;

// The renderer's per-frame callbacks. Main thread.
class CRenderCallbacks
{
public:
    // Start-up phase 2.
    static void Init();
};

// Guards the registered render callbacks; any thread, including initialisers that run before
// this file's own.
CStaticLock *PRenderCallbackLock();
