#pragma once

#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"

#include <cstring>

// Cross-play calls answered by the test instead of the service.

// A finished call with that status and body.
inline void Answer(CCpWebRequest *preq, int32_t status, const char *pszBody)
{
    preq->m_http.m_status = status;
    preq->m_http.m_state = status == 200 || status == 201 || status == 204 ? kHttpDone : kHttpFailed;
    preq->m_sink.m_aryb.m_c = 0;
    preq->m_sink.m_aryb.AppendBytes(int(std::strlen(pszBody)), reinterpret_cast<const uint8_t *>(pszBody));
    preq->m_stage = CPSTAGEK_Finished;
}

// No worker thread runs in these tests: the web API requests still queued end as failed, the
// manager gives its own up, and every one is freed.
inline void DropWqwebCalls(CWqMgr *pwqmgr)
{
    CWqwebWorker *pworker = PWqwebWorker();
    for (int i = 0; i < pworker->m_cRing; ++i)
        pworker->m_apreqRing[(pworker->m_iRingHead + i) % kcWqwebQueue]->m_state = WQWEBSTATEK_Failed;
    pworker->m_cRing = 0;
    pworker->m_iRingHead = 0;
    for (CWqwebRequest *&preq : pworker->m_apreqRing)
        preq = nullptr;
    pwqmgr->ReleaseWebRequests();
    pworker->Reap();
}

// The manager's calls are deleted and the service's queue is emptied without sending them.
inline void DropCpWebCalls(CWqMgr *pwqmgr)
{
    DropWqwebCalls(pwqmgr);
    g_cpwebmgr.m_cQueue = 0;
    g_cpwebmgr.m_iQueueHead = 0;
    for (CCpWebRequest *&preq : g_cpwebmgr.m_apreqQueue)
        preq = nullptr;
    for (CCpWebRequest **ppreq :
         {&pwqmgr->m_preqCreate, &pwqmgr->m_preqUpdate, &pwqmgr->m_preqLeave, &pwqmgr->m_preqCheck,
          &pwqmgr->m_preqLeader, &pwqmgr->m_preqLookup, &pwqmgr->m_preqJoin, &pwqmgr->m_preqInvite})
        DeleteCpWebRequest(ppreq);
    pwqmgr->m_grfRequest = 0;
}
