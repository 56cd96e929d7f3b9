#include "ne/object/so.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"

#include <cstdint>

// The member natives of proxy sites and of the proxy-file nodes their instances are made of.
// Main thread.

// UNSPAWN_INSTANCE of a node
void ProxyFileUnspawnInstanceNative(CBasic *pbasic, void *, uint32_t)
{
    CProxyFile::UnspawnInstance(static_cast<CProxyFile *>(pbasic));
}

// UNSPAWN_ALL: the instances go now.
void ProxySiteUnspawnAllNative(CBasic *pbasic, void *, uint32_t)
{
    CSo::ReleaseAllSpawned(static_cast<CProxySiteBase *>(pbasic));
}

// DEFER_UNSPAWN_ALL: the instances unspawn the way their objects do.
void ProxySiteDeferUnspawnAllNative(CBasic *pbasic, void *, uint32_t)
{
    CProxySiteBase::UnspawnAll(static_cast<CProxySiteBase *>(pbasic));
}
