#pragma once

#include "ne/core/ptrset.h"

struct SSoData;

// A swap-data request: a definition whose model replaces an object's own while the request is
// registered. So far the definition and the back-pointer set that its weak holders register in.
struct SSwapRequest
{
    const SSoData *m_pdata = nullptr;
    CPtrSet referrers;
};
