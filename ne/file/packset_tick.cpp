#include "ne/core/allocstack.h"
#include "ne/core/platform_time.h"
#include "ne/file/famgr.h"
#include "ne/file/pack.h"
#include "ne/file/packkind.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"
#include "ne/file/texman.h"
#include "ne/world/worldmgr.h"

#include <climits>
#include <cstring>
#include <thread>

using ksd::Platform::MonotonicTicks;

namespace {

// Ticks of the performance counter per second.
int64_t TicksPerSecond()
{
    static const int64_t s_cTick = ksd::Platform::TicksFromNs(1000000000);
    return s_cTick;
}

void SleepMicroseconds(int64_t us)
{
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// Lets the platform see the process alive while a blocking load runs.
void FrameKeepAlive() {}

bool FSliceOver(const CPackSet *pset)
{
    return MonotonicTicks() >= pset->m_tickSliceDeadline;
}

void UpdateAndProcess(CPackSet *pset)
{
    g_packpager.Update();
    pset->m_fProgress = 0;
    pset->ProcessTickets();
    g_packpager.Update();
}

} // namespace

void CPackSet::Tick()
{
    AdvancePackFrame();
    const int level = g_worldmgr.m_levelLoading <= 2 ? g_worldmgr.m_levelLoading : 2;
    m_tickSliceDeadline = MonotonicTicks() + int64_t(float(TicksPerSecond() / 60) * m_aflBudget[level]);
    g_packpagepools.RunDeferredReleases();
    m_usNow = FaNowUs();
    UpdateAndProcess(this);
    while (MonotonicTicks() < m_tickSliceDeadline && m_cTicketLive > 0 && (m_fProgress || level >= 2)) {
        if (m_fTexturePump && level == 2)
            g_texman.PollReads();
        SleepMicroseconds(10);
        UpdateAndProcess(this);
    }
    g_texman.Step();
    m_tickSliceDeadline = 0;
}

void CPackSet::ProcessTickets()
{
    m_fTexturePump = 0;
    if (m_cTicketLive <= 0)
        return;
    const int n = m_arypticket.C();
    CAllocStackFrame frame;
    uint8_t *aryfDone = static_cast<uint8_t *>(frame.PStack()->PvAllocRaw(uint64_t(n) + 1, 8));
    std::memset(aryfDone, 0, size_t(n) + 1);
    bool fStop = false;
    for (int pass = 0; pass < 3 && !fStop; ++pass) {
        for (int i = 0; i < n && !fStop; ++i) {
            if (aryfDone[i])
                continue;
            CPackTicket *pticket = m_arypticket[i];
            if (!pticket) {
                aryfDone[i] = 1;
                continue;
            }
            if (pass == 0 && pticket->m_stateRequested != 0)
                continue;
            if (pass == 1 && pticket->m_ppack->m_statePublic == kstatePackSpawning)
                continue;
            pticket->Step(this);
            aryfDone[i] = 1;
            fStop = FSliceOver(this);
        }
    }
    for (int i = n; i < m_arypticket.C() && !fStop; ++i) {
        if (CPackTicket *pticket = m_arypticket[i]) {
            pticket->Step(this);
            fStop = FSliceOver(this);
        }
    }
    if (m_cTicketLive < m_arypticket.C()) {
        int iTo = 0;
        for (int i = 0; i < m_arypticket.C(); ++i) {
            if (CPackTicket *pticket = m_arypticket[i]) {
                pticket->m_index = iTo;
                m_arypticket[iTo++] = pticket;
            }
        }
        m_arypticket.m_c = iTo;
    }
}

void CPackSet::PageInLoop(const int32_t *akind, int ckind)
{
    m_fPageInLoop = 1;
    m_usNow = FaNowUs();
    m_tickSliceDeadline = LLONG_MAX;
    for (;;) {
        g_packpagepools.RunDeferredReleases();
        if (m_fTexturePump) {
            g_texman.Step();
            g_texman.FinishJobs();
        }
        ProcessTickets();
        int i = 0;
        while (i < m_arypticket.C() && !m_arypticket[i])
            ++i;
        if (i >= m_arypticket.C())
            break;
        if (ckind > 0) {
            bool fListed = false;
            for (; i < m_arypticket.C() && !fListed; ++i) {
                const CPackTicket *pticket = m_arypticket[i];
                for (int k = 0; pticket && k < ckind && !fListed; ++k)
                    fListed = pticket->m_ppack->m_kind == akind[k];
            }
            if (!fListed)
                break;
        }
        SleepMicroseconds(1000);
        FrameKeepAlive();
        // Each wait counts as a frame, so section allocations waiting for pages give up.
        AdvancePackFrame();
        m_usNow = FaNowUs();
    }
    m_fPageInLoop = 0;
    m_tickSliceDeadline = 0;
}

bool CPackSet::ResolveWants(std::vector<SPackNameRecord> *parynameLoaded, const SPackWant *awant, int cwant)
{
    constexpr int64_t kusDueAtOnce = kusFaClockOrigin;
    uint64_t grfStarted = 0;
    bool fChanged = false;
    for (int i = 0; i < cwant; ++i) {
        const SPackWant &want = awant[i];
        if (want.kind >= 0 && want.kind < 64 && ((grfStarted >> want.kind) & 1))
            return false;
        if (want.fExclusive && grfStarted)
            return false;
        CPack *ppack = PPackFind(want.hashName);
        if (want.stateTarget == 0 && parynameLoaded) {
            for (size_t j = 0; j < parynameLoaded->size(); ++j) {
                if ((*parynameLoaded)[j].hashName != want.hashName)
                    continue;
                if (j + 1 != parynameLoaded->size())
                    (*parynameLoaded)[j] = std::move(parynameLoaded->back());
                parynameLoaded->pop_back();
                break;
            }
        }
        if (!ppack || ppack->m_state == 2 || ppack->m_statePublic == want.stateTarget)
            continue;
        CPackTicket *pticket =
            PPackTicketNew(this, ppack, want.stateTarget, kusDueAtOnce, kFaPriorityDefault);
        ReleasePackTicket(&pticket);
        grfStarted |= PackKindMask(want.kind);
        fChanged = true;
    }
    return !fChanged;
}

bool CPackSet::FRelatedKindBusy(const CPackTicket *pticket) const
{
    const uint64_t grf = PackKindMask(pticket->m_ppack->m_kind);
    if (!grf)
        return false;
    const int iEnd = pticket->m_index >= 0 && pticket->m_index < m_arypticket.C() ? pticket->m_index : 0;
    for (int i = 0; i < iEnd; ++i) {
        const CPackTicket *pticketBefore = m_arypticket[i];
        const int kind = pticketBefore ? pticketBefore->m_ppack->m_kind : -1;
        if (kind >= 0 && kind < 64 && ((grf >> kind) & 1))
            return true;
    }
    return false;
}

bool CPackSet::FAnyPackInFileIo() const
{
    if (!m_fSerialIo)
        return false;
    for (const CPackTicket *pticket : m_arypticket) {
        if (pticket && pticket->m_ppack->m_state >= 4 && pticket->m_ppack->m_state <= 9)
            return true;
    }
    return false;
}

void CPackSet::SetCurrentPack(CPack *ppack)
{
    CBasic *pbasic = m_ppackCurrent;
    if (ppack)
        ++ppack->refcount;
    m_ppackCurrent = ppack;
    DropObjectRef(&pbasic);
}

void CPackSet::AppendAllPacks(CAry<CPack *> *parypack) const
{
    parypack->SetCapacity(parypack->C() + m_apack.C());
    for (CPack *ppack : m_apack)
        parypack->Append(ppack);
}
