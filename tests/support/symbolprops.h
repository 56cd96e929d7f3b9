#pragma once

#include "ne/core/hashname.h"
#include "ne/script/splicelist.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"

#include <gtest/gtest.h>
#include <vector>

// Script access to the built-in members of class cid, as a linked pack reads, writes and calls them.

inline const SBuiltinSymbol *PPropSym(int32_t cid, const char *pszName)
{
    return PBuiltinSymbolFind(cid, uint64_t(HashName(pszName)), kgrfScopeLink);
}

template <class T> T ReadProp(int32_t cid, CBasic *pbasic, const char *pszName)
{
    T t{};
    const SBuiltinSymbol *psym = PPropSym(cid, pszName);
    EXPECT_NE(psym, nullptr) << pszName;
    if (psym) {
        EXPECT_TRUE(FRunSymbolRead(BindSymbolAccess(psym, symacckRead, psym->m_splicetype), pbasic, &t,
                                   psym->m_splicetype))
            << pszName;
    }
    return t;
}

template <class T> bool FWriteProp(int32_t cid, CBasic *pbasic, const char *pszName, T t)
{
    const SBuiltinSymbol *psym = PPropSym(cid, pszName);
    return psym && FRunSymbolWrite(BindSymbolAccess(psym, symacckWrite, psym->m_splicetype), pbasic, &t);
}

// The objects of a list read from a property; the reader's reference is dropped. *pfList tells
// whether a list (perhaps empty) came back rather than null.
inline std::vector<CBasic *> ReadObjectList(int32_t cid, CBasic *pbasic, const char *pszName,
                                            bool *pfList = nullptr)
{
    std::vector<CBasic *> apbasic;
    CSpliceList *plist = ReadProp<CSpliceList *>(cid, pbasic, pszName);
    if (pfList)
        *pfList = plist != nullptr;
    if (!plist)
        return apbasic;
    plist->Retain();
    EXPECT_EQ(plist->kind, kVarkObject) << pszName;
    for (int i = 0; i < plist->count; ++i)
        apbasic.push_back(*static_cast<CBasic **>(plist->PvAt(i)));
    plist->Release();
    return apbasic;
}

// Runs the built-in method's handler on the object with no arguments; false when there is none.
inline bool FCallNoArgs(int32_t cid, CBasic *pbasic, const char *pszName)
{
    const SBuiltinSymbol *psym = PPropSym(cid, pszName);
    if (!psym || !psym->m_pfnNative)
        return false;
    alignas(16) uint8_t abBlock[64] = {};
    psym->m_pfnNative(pbasic, abBlock, 0);
    return true;
}
