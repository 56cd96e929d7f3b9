#pragma once

#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/reflect/loadhooks.h"

// Runs a definition's load hook of the slot through its class record, as a pack does.
inline void RunHook(SLoadable *pload, int slot)
{
    PfnHookOfSlot(&g_aclassrec[pload->m_cid], slot)(pload);
}
