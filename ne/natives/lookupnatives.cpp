// Global natives that look engine records up by id.

#include "ne/environ/registeredobjects.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/mission/waypointkinds.h"
#include "ne/natives/nativebodies.h"
#include "ne/ui/uiproxies.h"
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

// Site lookups by kind: each table keeps its objects weakly, so a dead site answers null, and
// an object that is not a proxy site answers null rather than being handed out as one.
CProxySite *PRegisteredObject(const CGlobalNativeCtx *, int32_t factoryk)
{
    return PProxySite(PRegisteredObject(factoryk));
}

CProxySite *NativeGpsUiSite(const CGlobalNativeCtx *, int32_t gpsuik)
{
    return PProxySite(PUiProxy(gpsuik));
}

CProxySite *NativeWaypointSite(const CGlobalNativeCtx *, int32_t waypointk)
{
    const SWaypointKindInfo *pinfo = PWaypointKindInfo(waypointk);
    return pinfo ? PProxySite(static_cast<CLo *>(pinfo->m_pbasicWaypoint)) : nullptr;
}

CProxySite *NativeWaypointSiteAlt(const CGlobalNativeCtx *, int32_t waypointk)
{
    const SWaypointKindInfo *pinfo = PWaypointKindInfo(waypointk);
    return pinfo ? PProxySite(static_cast<CLo *>(pinfo->m_pbasicWorldMapMarker)) : nullptr;
}
