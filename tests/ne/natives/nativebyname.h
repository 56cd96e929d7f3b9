#pragma once

#include "ne/natives/nativeentry.h"

#include <gtest/gtest.h>
#include <strings.h>

// The thunk of the global native with the script name (names are case-insensitive); the
// table's keys need not be the names' hashes.
inline PfnNativeThunk PfnThunkOfNative(const char *pszName)
{
    for (uint32_t i = 0; i < g_cNativeEntry; ++i) {
        if (strcasecmp(g_apszNativeName[i], pszName) == 0)
            return g_aNativeEntry[i].m_pfnThunk;
    }
    ADD_FAILURE() << "no native " << pszName;
    return [](void *, void *, uint32_t) {};
}
