#include "ne/file/packpager.h"
#include "ne/file/texman.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/script/signalhub.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldprocess.h"

bool CWorldManager::FOutranksQueuedProcesses(int32_t priority) const
{
    int32_t priorityMax = -1; // an empty queue is outranked by every priority >= 0
    for (const CWorldProcess *pwproc : m_apwproc) {
        if (pwproc->m_priority > priorityMax)
            priorityMax = pwproc->m_priority;
    }
    return priority > priorityMax;
}

bool CWorldManager::FAnyQueuedProcessOfPriority(int32_t priority) const
{
    for (const CWorldProcess *pwproc : m_apwproc) {
        if (pwproc->m_priority == priority)
            return true;
    }
    return false;
}

bool CWorldManager::FCanStartProcess(CWorldProcess *pwproc)
{
    if (!pwproc)
        return false;
    if (!FOutranksQueuedProcesses(pwproc->m_priority)) {
        delete pwproc;
        return false;
    }
    // Abort may let a process queue or drop others; walk by index over the live count.
    for (int i = 0; i < m_apwproc.C(); ++i)
        m_apwproc[i]->Abort();
    m_apwproc.AppendPtr(pwproc);
    return true;
}

void CWorldManager::UpdateProcessQueue()
{
    while (!m_apwproc.FEmpty()) {
        CWorldProcess *pwproc = m_apwproc[0];
        if (pwproc != m_pwprocCur) {
            m_pwprocCur = pwproc;
            // The pager's deferred list and the level marks belong to the process before.
            g_packpager.FlushDeferred();
            g_texman.m_level.ClearMarks();
        }
        if (pwproc->Update())
            return;

        // Finished: take it off the front before its callback, which may queue others.
        m_apwproc.RemoveAt(0);
        if (pwproc->m_pfnCallback)
            pwproc->m_pfnCallback(pwproc->m_pbasicLink, pwproc->m_arg);

        const bool fWarp = pwproc->m_priority == 0;
        if (fWarp) {
            m_posReload = SVec4{0, 0, 0, 0};
            m_fReloadPos = 0;
            if (!FAnyQueuedProcessOfPriority(0))
                PTaskGraphMgr()->ReportSaveKind();
        }
        delete pwproc;
        m_pwprocCur = nullptr;
        if (fWarp)
            FireSignalNoArgs(&g_signalhub, kSignalWorldProcessDone);
    }
}
