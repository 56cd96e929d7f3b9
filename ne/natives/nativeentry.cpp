#include "ne/natives/nativeentry.h"

const CGlobalNativeCtx g_globalNativeCtx;

const SNativeEntry *PNativeEntryFind(uint64_t hash)
{
    for (uint32_t i = 0; i < g_cNativeEntry; ++i) {
        if (g_aNativeEntry[i].m_hash == hash)
            return &g_aNativeEntry[i];
    }
    return nullptr;
}
