#pragma once

#include "ne/core/ptrset.h"

#include <cstdint>

class CSpliceEnv;

constexpr uint32_t kLiveTagBasic = 0xBEDFAD96; // from construction until the destructor

// Root of the engine's reflected objects. So far only its header: the
// reference count, the live tag, the back-pointer set that weak references
// register in, and the script environment chain. Main thread.
class CBasic
{
public:
    CBasic() = default;
    CBasic(const CBasic &) = delete;
    CBasic &operator=(const CBasic &) = delete;
    // Clears the live tag and every weak reference to the object.
    virtual ~CBasic();

    int32_t refcount = 0;
    uint32_t liveTag = kLiveTagBasic;
    CPtrSet referrers;
    CSpliceEnv *spliceEnv = nullptr; // counted head of the environment chain, or null
};

// Points the tracked reference *ppbasic at pbasic: the slot is registered in the target's
// back-pointer set, so the target's death nulls it. Null just unregisters the old target.
void SetTrackedRef(CBasic **ppbasic, CBasic *pbasic);
