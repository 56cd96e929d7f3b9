#include "ne/file/ramfilesys.h"

#include "ne/core/staticlock.h"
#include "ne/file/archivemgr.h"

#include <algorithm>
#include <cstring>

CRamFileSys g_ramfilesys;

namespace {

CStaticLock s_lockRamFileSys;

CStaticLock *PLock()
{
    if (!s_lockRamFileSys.FInitialised())
        s_lockRamFileSys.Init();
    return &s_lockRamFileSys;
}

} // namespace

void CRamFileSys::Init()
{
    const char *pszRoot = CArchiveMgr::PszArchiveRoot();
    PLock()->Enter();
    const size_t cch = std::min(std::strlen(pszRoot), size_t(s_cchPrefixMax - 1));
    std::memcpy(m_szPrefix, pszRoot, cch);
    m_szPrefix[cch] = 0;
    m_cchPrefix = int32_t(cch);
    PLock()->Leave();
}

void CRamFileSys::Pump()
{
    PLock()->Enter();
    m_cbFrame = 0;
    // No RAM file can be opened until packs load, so no read is ever queued.
    PLock()->Leave();
}
