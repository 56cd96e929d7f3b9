#pragma once

#include "ne/core/staticlock.h"

#include <thread>

// Whether another thread could enter the lock right now (it leaves at once when it could).
inline bool FTryEnterFromOtherThread(CStaticLock *plock)
{
    bool fEntered = false;
    std::thread thread([&] {
        fEntered = plock->FTryEnter();
        if (fEntered)
            plock->Leave();
    });
    thread.join();
    return fEntered;
}
