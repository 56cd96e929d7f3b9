#pragma once

#include "ne/reflect/classrec.h"

// The load hooks that data classes define themselves. Each is one function
// per class and slot: it runs the class's own work and, where the class says
// so, its parent's hook before or after it.

enum
{
    kslotPostLoad,
    kslotActivate,
    kslotUnlink,
    kslotDeactivate,
    kcLoadHookSlot
};

// The hook that class cid defines for the slot; null when it inherits.
PfnLoadHook PfnLoadHookOverride(int32_t cid, int slot);

// The hook of a record's slot.
PfnLoadHook PfnHookOfSlot(const SClassRecord *pclassrec, int slot);
