#include "ne/file/packset.h"

CPackSet g_packset;
int32_t g_scopeBlockingLoad = kscopeNoBlockingLoad;

void CPackSet::Init()
{
    // The page memory comes from the pack page regions, which are not reserved yet.
    m_cAbandon = 0;
}

void CPackSet::Tick()
{
    // No ticket or pack request can exist yet, so the pager and the tickets have nothing to do.
}

void CPackSet::PageInLoop(const int32_t *akind, int ckind)
{
    (void)akind;
    (void)ckind;
    // No ticket can be pending until packs can be loaded, so there is nothing to wait for.
}

CPackTicket *PPackLoadByName(CPackSet *pset, const char *pszName, int32_t kind, int32_t stateRequested,
                             int64_t usDeadline, int32_t priority)
{
    (void)pset;
    (void)pszName;
    (void)kind;
    (void)stateRequested;
    (void)usDeadline;
    (void)priority;
    return nullptr;
}
