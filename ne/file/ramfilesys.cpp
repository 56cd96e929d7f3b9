#include "ne/file/ramfilesys.h"

#include "ne/core/staticlock.h"
#include "ne/file/archivemgr.h"

#include <algorithm>
#include <cstring>

CRamFileSys g_ramfilesys;

namespace {

// Entering initialises a lock that its constructor has not reached yet.
CStaticLock s_lockRamFileSys;
CStaticLock s_lockRamFileReq;

} // namespace

CStaticLock *PRamFileReqLock()
{
    return &s_lockRamFileReq;
}

void CRamFileSys::Init()
{
    const char *pszRoot = CArchiveMgr::PszArchiveRoot();
    s_lockRamFileSys.Enter();
    const size_t cch = std::min(std::strlen(pszRoot), size_t(s_cchPrefixMax - 1));
    std::memcpy(m_szPrefix, pszRoot, cch);
    m_szPrefix[cch] = 0;
    m_cchPrefix = int32_t(cch);
    s_lockRamFileSys.Leave();
}

void CRamFileSys::Pump()
{
    s_lockRamFileSys.Enter();
    m_cbFrame = 0;
    // No RAM file can be opened until packs load, so no read is ever queued.
    s_lockRamFileSys.Leave();
}
