#pragma once

#include "ne/core/ary.h"
#include "ne/core/frameclock.h"
#include "ne/core/platform_thread.h"

#include <cstdint>

class CStaticLock;

// Progress of installing while playing. Its worker is configured before main and started only
// on installations that stream their content; PInstallProgressLock guards the state.
class CInstallProgress
{
public:
    CInstallProgress();
    CInstallProgress(const CInstallProgress &) = delete;
    CInstallProgress &operator=(const CInstallProgress &) = delete;

    ksd::Platform::Thread m_thread;
    CAry<uint32_t> m_aryExtra1{MEMK_Pelagon}; // static values no code reads yet
    CAry<uint32_t> m_aryExtra2{MEMK_Pelagon};
    uint32_t m_cbExtra = 0x10000;
    float m_aflWeight[2] = {1.0f, 1.0f};
    int32_t m_tickExtra = TICK_NEVER;
};

// Any thread, including initialisers that run before this file's own.
CStaticLock *PInstallProgressLock();

extern CInstallProgress g_installprogress;
