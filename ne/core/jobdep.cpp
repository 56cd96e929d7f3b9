#include "ne/core/jobdep.h"

CJobDependency::~CJobDependency()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DropParkedLocked();
}

void CJobDependency::AddCount(int32_t c)
{
    m_cRef.fetch_add(c);
}

void CJobDependency::ArmLocked()
{
    if (m_state.load(std::memory_order_relaxed) == s_stateIdle)
        m_state.store(m_cRef.load() == 0 ? s_stateFired : s_stateArmed, std::memory_order_relaxed);
}

bool CJobDependency::SubmitWhenReady(CJobBatch *pbatch)
{
    const int32_t cls = pbatch->m_class;
    if (cls < 0 || cls >= CJobManager::s_cClass ||
        pbatch->m_state.load(std::memory_order_relaxed) != CJobBatch::s_stateNew)
        return false;
    if (pbatch->m_cJob <= 0) {
        // Nothing to hold back; parking it would only let its owner free it while it is listed.
        pbatch->FinishUnrun();
        return true;
    }
    pbatch->m_cPending.store(pbatch->m_cJob, std::memory_order_relaxed);
    pbatch->m_state.store(CJobBatch::s_stateParked, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(m_mutex);
    ArmLocked();
    if (m_state.load(std::memory_order_relaxed) != s_stateFired) {
        m_listParked.PushBack(pbatch);
        return true;
    }
    const bool fFront = m_fFront;
    lock.unlock();
    CJobBatchList list;
    list.PushBack(pbatch);
    PJobManager()->QueueBatchList(&list, fFront);
    return true;
}

int32_t CJobDependency::Release()
{
    const int32_t cRefOld = m_cRef.fetch_sub(1);
    if (cRefOld == 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state.load(std::memory_order_relaxed) != s_stateIdle && m_cRef.load() == 0)
            FireLocked();
    }
    return cRefOld;
}

void CJobDependency::AddDependent(CJobDependency *pdepOther)
{
    {
        // Armed whatever its count, so that this dependency's release can fire it.
        std::lock_guard<std::mutex> lockOther(pdepOther->m_mutex);
        if (pdepOther->m_state.load(std::memory_order_relaxed) == s_stateIdle)
            pdepOther->m_state.store(s_stateArmed, std::memory_order_relaxed);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    ArmLocked();
    if (m_state.load(std::memory_order_relaxed) == s_stateFired) {
        lock.unlock();
        pdepOther->Release();
        return;
    }
    m_apdepDependent.Append(pdepOther);
}

void CJobDependency::FireLocked()
{
    if (m_state.load(std::memory_order_relaxed) == s_stateFired)
        return;
    m_state.store(s_stateFired, std::memory_order_relaxed);
    if (!m_listParked.FEmpty())
        PJobManager()->QueueBatchList(&m_listParked, m_fFront);
    while (m_apdepDependent.m_c > 0) {
        CJobDependency *pdep = m_apdepDependent[--m_apdepDependent.m_c];
        pdep->Release();
    }
}

int CJobDependency::DropParkedLocked()
{
    int cDropped = 0;
    while (CJobBatch *pbatch = m_listParked.m_pbatchHead) {
        m_listParked.Unlink(pbatch);
        // The owner may free the batch once its count reads 0: take the class first.
        const int32_t cls = pbatch->m_class;
        pbatch->FinishUnrun();
        CJobManager::SignalBatchDone(cls);
        ++cDropped;
    }
    return cDropped;
}

int CJobDependency::Reset()
{
    if (m_state.load(std::memory_order_relaxed) == s_stateIdle)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.store(s_stateIdle, std::memory_order_relaxed);
    m_cRef.store(0);
    m_fFront = false;
    // Dependents are forgotten without being released.
    m_apdepDependent.m_c = 0;
    return DropParkedLocked();
}
