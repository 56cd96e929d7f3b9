// Global natives that look engine records up by id.

#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/natives/nativebodies.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/worldmgr.h"

CPack *NativePackLookup(const CGlobalNativeCtx *, uint64_t oidpack)
{
    return g_packset.PPackFind(oidpack);
}

// A definition's proxy file by its id or its path of ids, from the context (null: the world's
// default scope); null for the nil id, an empty path, or when none matches.
CProxyFile *PFindDefinitionByHash(const CGlobalNativeCtx *, uint64_t oid, CProxyFile *proxycontext)
{
    return g_worldmgr.PFindProxyFileByName(oid, proxycontext);
}

CProxyFile *PFindDefinitionByHashList(const CGlobalNativeCtx *, const SListView<uint64_t> *loid,
                                      CProxyFile *proxycontext)
{
    return loid ? g_worldmgr.PFindProxyFileByPath(loid->m_a, loid->m_c, proxycontext) : nullptr;
}

CLo *NativeResolveProxySite(const CGlobalNativeCtx *, CLo *plo)
{
    return PResolveProxySite(plo);
}
