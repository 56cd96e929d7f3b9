#include "ne/file/fracmgr.h"

#include "ne/file/faop.h"
#include "ne/file/ramfilesys.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

CFracMgr g_fracmgr;

namespace {

constexpr float kscoreNoRate = 99999.0f; // a share without a rate: served after those with one

float ScoreTrim(const CFrac *pfrac)
{
    if (pfrac->m_cchunkShare == 0)
        return -FLT_MAX;
    return float(double((pfrac->m_cchunkShare - 1) * CFracMgr::s_cbChunk - pfrac->m_cbNeeded) /
                 double(pfrac->m_cbNeeded));
}

float ScoreSpare(const CFrac *pfrac)
{
    if (pfrac->m_cchunkShare >= pfrac->m_cchunkMax)
        return FLT_MAX;
    if (pfrac->m_rate > 0)
        return float(double(pfrac->m_cchunkShare) * double(CFracMgr::s_cbChunk) / double(pfrac->m_rate));
    if (pfrac->m_rate == 0)
        return FLT_MAX;
    return pfrac->m_cchunkShare != 0 ? kscoreNoRate : 0.0f;
}

void RingInsertAfter(CFrac *pfrac, CFracChunk *pchunk, CFracChunk *pchunkPrev)
{
    CFracChunk *pchunkNext = pchunkPrev ? pchunkPrev->m_pchunkNext : pfrac->m_pchunkHead;
    pchunk->m_pchunkPrev = pchunkPrev;
    pchunk->m_pchunkNext = pchunkNext;
    if (pchunkPrev)
        pchunkPrev->m_pchunkNext = pchunk;
    else
        pfrac->m_pchunkHead = pchunk;
    if (pchunkNext)
        pchunkNext->m_pchunkPrev = pchunk;
    else
        pfrac->m_pchunkTail = pchunk;
}

void RingUnlink(CFrac *pfrac, CFracChunk *pchunk)
{
    if (pchunk->m_pchunkPrev)
        pchunk->m_pchunkPrev->m_pchunkNext = pchunk->m_pchunkNext;
    else
        pfrac->m_pchunkHead = pchunk->m_pchunkNext;
    if (pchunk->m_pchunkNext)
        pchunk->m_pchunkNext->m_pchunkPrev = pchunk->m_pchunkPrev;
    else
        pfrac->m_pchunkTail = pchunk->m_pchunkPrev;
    pchunk->m_pchunkNext = pchunk->m_pchunkPrev = nullptr;
}

// Offsets in 64 bits: a range may hold more than 8,192 chunks.
void AimChunk(const CFrac *pfrac, CFracChunk *pchunk, int32_t iRing)
{
    pchunk->m_iRing = iRing;
    pchunk->m_ibFile = pfrac->m_desc.m_ibStart + int64_t(iRing) * CFracMgr::s_cbChunk;
    pchunk->m_cb = int32_t(std::min(CFracMgr::s_cbChunk, pfrac->m_desc.m_ibEnd - pchunk->m_ibFile));
    pchunk->m_fLoaded = 0;
    pchunk->m_grf = 0;
}

} // namespace

int64_t CFrac::ChunkDeadline(int64_t ibFirst, int64_t ibEnd) const
{
    if (m_rate <= 0)
        return kusFaClockOrigin;
    const int64_t ibPos = m_ibPos >= m_desc.m_ibEnd ? 0 : m_ibPos;
    if (ibFirst <= ibPos && ibPos < ibEnd)
        return kusFaClockOrigin;
    int64_t cbDistance = ibFirst - ibPos;
    if (cbDistance < 0)
        cbDistance += m_desc.m_ibEnd - m_desc.m_ibStart;
    cbDistance -= m_cbNeeded;
    if (cbDistance <= 0)
        return kusFaClockOrigin;
    return std::max(kusFaClockOrigin, FaNowUs() + int64_t(1000000.0 * double(cbDistance) / double(m_rate)));
}

void CFrac::ComputeLimits()
{
    if (m_state != s_stateOpen || (m_grf2 & s_fClosingRequested)) {
        m_cbNeeded = 0;
        m_cchunkMin = m_cchunkMax = 0;
        return;
    }
    const int64_t cbSpan = m_desc.m_ibEnd - m_desc.m_ibStart;
    if (cbSpan <= CFracMgr::s_cbChunk) {
        m_cbNeeded = cbSpan;
        m_cchunkMin = m_cchunkMax = 1;
        return;
    }
    const double secMin = m_desc.m_secMin > 0.0f ? double(m_desc.m_secMin) : 1.0;
    const double secMax = m_desc.m_secMax > 0.0f ? double(m_desc.m_secMax) : 10.0;
    m_cbNeeded = std::min(cbSpan, int64_t(std::ceil(secMin * double(m_rate))));
    const int64_t cbMax = int64_t(std::ceil(std::max(secMax, secMin) * double(m_rate)));
    int64_t cchunkMax = m_desc.m_cchunkMax > 0
                            ? m_desc.m_cchunkMax
                            : (std::min(cbSpan, cbMax) + CFracMgr::s_cbChunk - 1) / CFracMgr::s_cbChunk;
    int32_t cchunkMin = std::max(m_desc.m_cchunkMin > 0 ? m_desc.m_cchunkMin : 2, 2);
    cchunkMax = std::max<int64_t>(cchunkMax, 2);
    cchunkMax = std::max<int64_t>(cchunkMax, cchunkMin);
    cchunkMax = std::min<int64_t>(cchunkMax, m_cchunkRange);
    cchunkMax = std::min<int64_t>(cchunkMax, CFracMgr::s_cchunk);
    m_cchunkMax = int32_t(cchunkMax);
    m_cchunkMin = std::min(cchunkMin, m_cchunkMax);
}

CFracMgr::~CFracMgr()
{
    while (CFracChunk *pchunk = m_pchunkFreeHead) {
        m_pchunkFreeHead = pchunk->m_pchunkNext;
        std::free(pchunk->m_pb);
        delete pchunk;
    }
}

void CFracMgr::Init()
{
    if (m_fInit)
        return;
    m_fInit = 1;
    m_apfracActive.reserve(s_cchunk);
    for (int i = 0; i < s_cchunk; ++i) {
        auto *pchunk = new CFracChunk;
        pchunk->m_pb = static_cast<uint8_t *>(std::aligned_alloc(128, size_t(s_cbChunk)));
        AppendFree(pchunk);
    }
}

void CFracMgr::AppendFree(CFracChunk *pchunk)
{
    pchunk->m_pchunkNext = nullptr;
    pchunk->m_pchunkPrev = m_pchunkFreeTail;
    if (m_pchunkFreeTail)
        m_pchunkFreeTail->m_pchunkNext = pchunk;
    else
        m_pchunkFreeHead = pchunk;
    m_pchunkFreeTail = pchunk;
    ++m_cchunkFree;
}

void CFracMgr::AddActive(CFrac *pfrac)
{
    if (pfrac->m_grf & CFrac::s_fActive)
        return;
    pfrac->m_grf |= CFrac::s_fActive;
    m_apfracActive.push_back(pfrac);
    m_grf |= s_fRecomputeShares;
}

void CFracMgr::RemoveActive(CFrac *pfrac)
{
    if (!(pfrac->m_grf & CFrac::s_fActive))
        return;
    pfrac->m_grf &= uint8_t(~CFrac::s_fActive);
    m_apfracActive.erase(std::find(m_apfracActive.begin(), m_apfracActive.end(), pfrac));
    m_grf |= s_fRecomputeShares;
}

void CFracMgr::ComputeShares()
{
    int cchunkSum = 0;
    for (CFrac *pfrac : m_apfracActive) {
        pfrac->m_cchunkSharePrev = pfrac->m_cchunkShare;
        if (pfrac->m_cbNeeded == 0) {
            pfrac->m_cchunkShare = 0;
        } else {
            const int64_t cchunk = (pfrac->m_cbNeeded + s_cbChunk - 1) / s_cbChunk + 1;
            pfrac->m_cchunkShare =
                int32_t(std::max<int64_t>(std::min<int64_t>(cchunk, pfrac->m_cchunkMax), pfrac->m_cchunkMin));
        }
        cchunkSum += pfrac->m_cchunkShare;
    }
    int cchunkSpare = s_cchunk - cchunkSum;
    if (cchunkSpare < 0) {
        for (CFrac *pfrac : m_apfracActive)
            pfrac->m_score = ScoreTrim(pfrac);
        for (; cchunkSpare < 0; ++cchunkSpare) {
            CFrac *pfracBest = nullptr;
            for (CFrac *pfrac : m_apfracActive) {
                if (!pfracBest || pfrac->m_score >= pfracBest->m_score) // ties: the last
                    pfracBest = pfrac;
            }
            if (!pfracBest || pfracBest->m_cchunkShare == 0)
                break; // never below a share of 0
            --pfracBest->m_cchunkShare;
            pfracBest->m_score = ScoreTrim(pfracBest);
        }
    } else if (cchunkSpare > 0) {
        for (CFrac *pfrac : m_apfracActive)
            pfrac->m_score = ScoreSpare(pfrac);
        for (; cchunkSpare > 0; --cchunkSpare) {
            CFrac *pfracBest = nullptr;
            for (CFrac *pfrac : m_apfracActive) {
                if (pfrac->m_score < FLT_MAX && (!pfracBest || pfrac->m_score < pfracBest->m_score))
                    pfracBest = pfrac; // ties: the first
            }
            if (!pfracBest)
                break;
            ++pfracBest->m_cchunkShare;
            pfracBest->m_score = ScoreSpare(pfracBest);
        }
    }
    bool fChanged = false;
    for (CFrac *pfrac : m_apfracActive) {
        if (pfrac->m_cchunkShare == pfrac->m_cchunkSharePrev)
            continue;
        fChanged = true;
        pfrac->m_grf |= CFrac::s_fService;
        pfrac->m_grf &= uint8_t(~(CFrac::s_fNeeds | CFrac::s_fSurplus));
        if (pfrac->m_cchunkShare > pfrac->m_cchunkHeld)
            pfrac->m_grf |= CFrac::s_fNeeds;
        else if (pfrac->m_cchunkShare < pfrac->m_cchunkHeld)
            pfrac->m_grf |= CFrac::s_fSurplus;
    }
    if (fChanged)
        m_grf |= s_fReclaim | s_fHandOut;
}

void CFracMgr::HandOutChunks()
{
    std::vector<CFrac *> apfracNeeds;
    for (CFrac *pfrac : m_apfracActive) {
        if ((pfrac->m_grf & CFrac::s_fNeeds) && pfrac->m_cchunkShare > 0) {
            pfrac->m_score = float(pfrac->m_cchunkHeld) / float(pfrac->m_cchunkShare);
            apfracNeeds.push_back(pfrac);
        }
    }
    // The scores stay as they were: a stream is filled to its share before
    // the next one is served.
    while (m_pchunkFreeHead && !apfracNeeds.empty()) {
        auto itBest = apfracNeeds.begin();
        for (auto it = apfracNeeds.begin(); it != apfracNeeds.end(); ++it) {
            if ((*it)->m_score < (*itBest)->m_score)
                itBest = it;
        }
        CFrac *pfrac = *itBest;
        CFracChunk *pchunk = m_pchunkFreeHead;
        m_pchunkFreeHead = pchunk->m_pchunkNext;
        if (m_pchunkFreeHead)
            m_pchunkFreeHead->m_pchunkPrev = nullptr;
        else
            m_pchunkFreeTail = nullptr;
        --m_cchunkFree;
        pchunk->m_pchunkNext = pchunk->m_pchunkPrev = nullptr;

        int32_t iTarget = pfrac->IdxOf(pfrac->m_ibPos);
        CFracChunk *pchunkLast = nullptr;
        for (CFracChunk *pchunkRing = pfrac->m_pchunkHead; pchunkRing && pchunkRing->m_iRing == iTarget;
             pchunkRing = pchunkRing->m_pchunkNext) {
            pchunkLast = pchunkRing;
            iTarget = iTarget + 1 >= pfrac->m_cchunkRange ? 0 : iTarget + 1;
        }
        RingInsertAfter(pfrac, pchunk, pchunkLast);
        pchunk->m_pfracOwner = pfrac;
        AimChunk(pfrac, pchunk, iTarget);
        ++pfrac->m_cchunkHeld;
        pfrac->m_grf |= CFrac::s_fService;
        if (pfrac->m_cchunkHeld >= pfrac->m_cchunkShare) {
            pfrac->m_grf &= uint8_t(~CFrac::s_fNeeds);
            apfracNeeds.erase(itBest);
        }
    }
}

void CFracMgr::ReclaimChunks()
{
    bool fGiven = false;
    std::vector<CFrac *> apfracDrained;
    for (CFrac *pfrac : m_apfracActive) {
        if (!(pfrac->m_grf & CFrac::s_fSurplus))
            continue;
        for (CFracChunk *pchunk = pfrac->m_pchunkTail;
             pchunk && pfrac->m_cchunkHeld > pfrac->m_cchunkShare;) {
            CFracChunk *pchunkPrev = pchunk->m_pchunkPrev;
            if (pchunk->m_grf == 0) {
                RingUnlink(pfrac, pchunk);
                pchunk->m_ibFile = 0;
                pchunk->m_pfracOwner = nullptr;
                pchunk->m_iRing = -1;
                pchunk->m_cb = 0;
                pchunk->m_fLoaded = 0;
                AppendFree(pchunk);
                --pfrac->m_cchunkHeld;
                fGiven = true;
            }
            pchunk = pchunkPrev;
        }
        if (pfrac->m_pchunkHead)
            pfrac->m_grf |= CFrac::s_fService;
        if (pfrac->m_cchunkHeld == pfrac->m_cchunkShare) {
            pfrac->m_grf &= uint8_t(~CFrac::s_fSurplus);
            if (pfrac->m_state == CFrac::s_stateDraining && pfrac->m_cBusy == 0) {
                ++pfrac->m_cRefInternal;
                apfracDrained.push_back(pfrac);
            }
        }
    }
    if (fGiven)
        m_grf |= s_fHandOut;
    // Draining streams that gave back their last chunks go on closing.
    for (CFrac *pfrac : apfracDrained) {
        if (pfrac->m_cBusy == 0)
            Drive(pfrac, false);
        ReleaseObjectRef(pfrac);
    }
}

void CFracMgr::Realign(CFrac *pfrac)
{
    const int32_t iPos = pfrac->IdxOf(pfrac->m_ibPos);
    if (!pfrac->m_pchunkHead || pfrac->m_pchunkHead->m_iRing == iPos)
        return;
    CFracChunk *pchunkBest = nullptr;
    int32_t dBest = 0;
    for (CFracChunk *pchunk = pfrac->m_pchunkHead; pchunk; pchunk = pchunk->m_pchunkNext) {
        int32_t d = pchunk->m_iRing - iPos;
        if (d < 0)
            d += pfrac->m_cchunkRange;
        if (!pchunkBest || d < dBest) {
            pchunkBest = pchunk;
            dBest = d;
            if (d == 0)
                break;
        }
    }
    pfrac->m_grf |= CFrac::s_fService;
    while (pfrac->m_pchunkHead != pchunkBest) {
        CFracChunk *pchunk = pfrac->m_pchunkHead;
        RingUnlink(pfrac, pchunk);
        RingInsertAfter(pfrac, pchunk, pfrac->m_pchunkTail);
    }
}

void CFracMgr::ClearChunkFlags(CFracChunk *pchunk, int32_t grf)
{
    pchunk->m_grf &= ~grf;
    CFrac *pfrac = pchunk->m_pfracOwner;
    if (pchunk->m_grf != 0 || !pfrac)
        return;
    if (pfrac->m_cchunkHeld > pfrac->m_cchunkShare)
        m_grf |= s_fReclaim;
    pfrac->m_grf |= CFrac::s_fService;
}

CStaticLock *CFracMgr::PLock()
{
    static CStaticLock s_lock;
    return &s_lock;
}

int CFracMgr::CChunkTotal() const
{
    int c = m_cchunkFree;
    for (const CFrac *pfrac : m_apfracActive)
        c += pfrac->m_cchunkHeld;
    return c;
}

void CFracMgr::Update()
{
    if (m_grf & s_fUpdating) {
        m_grf |= s_fUpdateAgain;
        return;
    }
    m_grf |= s_fUpdating;
    do {
        m_grf &= uint8_t(~s_fUpdateAgain);
        if (m_grf & s_fRecomputeShares) {
            m_grf &= uint8_t(~s_fRecomputeShares);
            ComputeShares();
        }
        if (m_grf & s_fReclaim) {
            m_grf &= uint8_t(~s_fReclaim);
            ReclaimChunks();
        }
        if (m_grf & s_fHandOut) {
            m_grf &= uint8_t(~s_fHandOut);
            HandOutChunks();
        }
        for (;;) {
            CFrac *pfracService = nullptr;
            for (CFrac *pfrac : m_apfracActive) {
                if (pfrac->m_grf & CFrac::s_fService) {
                    pfracService = pfrac;
                    break;
                }
            }
            if (!pfracService)
                break;
            Service(pfracService, false);
        }
    } while (m_grf != s_fUpdating);
    m_grf = 0;
}

void CFracMgr::AimAt(CFrac *pfrac, CFracChunk *pchunk, int32_t iRing)
{
    AimChunk(pfrac, pchunk, iRing);
}

namespace {

void OnChunkReadFa(CFaOp *, int32_t stat, void *pvUser)
{
    CStaticLockScope lock(g_fracmgr.PLock());
    g_fracmgr.OnChunkRead(static_cast<CFracChunk *>(pvUser), stat);
}

void OnChunkReadRam(CRamRead *, int32_t stat, void *pvUser)
{
    CStaticLockScope lock(g_fracmgr.PLock());
    g_fracmgr.OnChunkRead(static_cast<CFracChunk *>(pvUser), stat);
}

void ReleaseSlotRequests(CFrac::SSlot *pslot)
{
    CFaOp *pop = pslot->pop;
    CRamRead *pread = pslot->pread;
    pslot->pop = nullptr;
    pslot->pread = nullptr;
    if (pop)
        ReleaseUnderOwnerLock(static_cast<CFaObject *>(pop));
    if (pread)
        ReleaseUnderOwnerLock(static_cast<CFaObject *>(pread));
}

} // namespace

void CFracMgr::CallSlotRequest(const CFrac::SSlot &slot, int op, bool fWait, int64_t usDeadline,
                               int32_t priority)
{
    CFaOp *pop = slot.pop;
    CRamRead *pread = slot.pread;
    if (!pop && !pread)
        return;
    // The request outlives the unlocked call even when its read completes meanwhile.
    CFaObject *preq = pop ? static_cast<CFaObject *>(pop) : static_cast<CFaObject *>(pread);
    preq->m_cRefHandle.fetch_add(1);
    CFracUnlocked unlocked;
    switch (op) {
    case s_opWait:
        if (pop)
            g_famgr.OpStatus(pop, true);
        else
            g_ramfilesys.WaitRead(pread, true);
        break;
    case s_opCancel:
        if (pop)
            g_famgr.Cancel(pop, fWait);
        else
            g_ramfilesys.CancelRead(pread, fWait);
        break;
    case s_opDeadline:
        if (pop)
            g_famgr.SetDeadline(pop, usDeadline, priority);
        else
            g_ramfilesys.SetReadUrgency(pread, usDeadline, priority);
        break;
    default:
        if (pop)
            g_famgr.SetPriority(pop, priority);
        else
            g_ramfilesys.SetReadUrgency(pread, usDeadline, priority);
        break;
    }
    ReleaseUnderOwnerLock(preq);
}

void CFracMgr::IssueRead(CFrac *pfrac, CFrac::SSlot *pslot, CFracChunk *pchunk, bool fWait)
{
    pchunk->m_grf |= CFracChunk::s_fIssuing;
    pslot->pchunk = pchunk;
    pslot->fCancel = 0;
    const int64_t usDeadline = pfrac->ChunkDeadline(pchunk->m_ibFile, pchunk->m_ibFile + pchunk->m_cb);
    CFaOp *pop = nullptr;
    CRamRead *pread = nullptr;
    ++pfrac->m_cRefInternal;
    // What the unlocked call needs is read here, under the lock: the opening client may store
    // the file meanwhile.
    CRamFile *pramfile = pfrac->m_pramfile;
    CFaFile *pfile = pfrac->m_pfile;
    const int32_t priority = pfrac->m_desc.m_priority;
    const int64_t ibFile = pchunk->m_ibFile;
    const int32_t cb = pchunk->m_cb;
    uint8_t *pb = pchunk->m_pb;
    {
        CFracUnlocked unlocked;
        if (pramfile) {
            CRamReadDesc desc;
            desc.m_usDeadline = usDeadline;
            desc.m_pfnComplete = OnChunkReadRam;
            desc.m_pvUser = pchunk;
            desc.m_ibOffset = ibFile;
            desc.m_priority = priority;
            g_ramfilesys.QueueRead(&pread, pramfile, fWait, cb, pb, &desc);
        } else if (pfile) {
            SFaOptions opt;
            opt.pfnComplete = OnChunkReadFa;
            opt.pvUser = pchunk;
            opt.usDeadline = usDeadline;
            opt.priority = priority;
            g_famgr.Read(&pop, pfile, fWait, uint64_t(cb), pb, &opt, 0, ibFile);
        }
    }
    if (pslot->pchunk == pchunk && (pop || pread)) {
        // Still in flight: the completion releases the requests.
        pslot->pop = pop;
        pslot->pread = pread;
        pchunk->m_grf |= CFracChunk::s_fInFlight;
    } else {
        // Finished during the call (or never started): the requests are ours to drop.
        CFrac::SSlot slotDone{nullptr, pop, pread, 0};
        ReleaseSlotRequests(&slotDone);
        if (pslot->pchunk == pchunk)
            *pslot = CFrac::SSlot();
    }
    ClearChunkFlags(pchunk, CFracChunk::s_fIssuing);
    ReleaseObjectRef(pfrac);
}

void CFracMgr::OnChunkRead(CFracChunk *pchunk, int32_t stat)
{
    CFrac *pfrac = pchunk->m_pfracOwner;
    if (!pfrac)
        return;
    for (CFrac::SSlot &slot : pfrac->m_aslot) {
        if (slot.pchunk != pchunk)
            continue;
        CFrac::SSlot slotDone = slot;
        slot = CFrac::SSlot();
        ReleaseSlotRequests(&slotDone);
    }
    if (stat == FASTK_Ok)
        pchunk->m_fLoaded = 1;
    ClearChunkFlags(pchunk, CFracChunk::s_fInFlight);
    if (stat != FASTK_Ok && stat != FASTK_Cancelled)
        Fail(pfrac, stat);
    if (pfrac->m_state <= CFrac::s_stateDraining)
        pfrac->m_grf |= CFrac::s_fService;
    Update();
}

void CFracMgr::Service(CFrac *pfrac, bool fUrgent)
{
    ++pfrac->m_cRefInternal;
    while (pfrac->m_grf & CFrac::s_fService) {
        pfrac->m_grf &= uint8_t(~CFrac::s_fService);
        if (!pfrac->m_pchunkHead)
            break;
        const bool fLoop = pfrac->m_desc.m_fLoop != 0;
        int32_t w = 0;
        if (pfrac->m_state <= CFrac::s_stateOpen && (fLoop || pfrac->m_ibPos < pfrac->m_desc.m_ibEnd))
            w = std::min({pfrac->m_cchunkShare, 2, pfrac->m_cchunkHeld});
        struct SAction
        {
            CFrac::SSlot *pslot;
            bool fCancel;
        };
        std::vector<SAction> aaction;
        CFracChunk *pchunkFirst = pfrac->m_pchunkHead;
        int32_t iExpected = pfrac->IdxOf(std::min(pfrac->m_ibPos, pfrac->m_desc.m_ibEnd));
        bool fRestart = false;
        for (CFracChunk *pchunk = pfrac->m_pchunkHead; pchunk; pchunk = pchunk->m_pchunkNext, ++iExpected) {
            if (iExpected >= pfrac->m_cchunkRange) {
                iExpected = 0;
                if (!fLoop)
                    w = 0;
            }
            if (pchunk->m_iRing != iExpected) {
                CFracChunk *pchunkIdle = nullptr;
                for (CFracChunk *pchunkTry = pfrac->m_pchunkTail; pchunkTry;
                     pchunkTry = pchunkTry->m_pchunkPrev) {
                    if (pchunkTry->m_grf == 0) {
                        pchunkIdle = pchunkTry;
                        break;
                    }
                    if (pchunkTry == pchunk)
                        break;
                }
                if (!pchunkIdle) {
                    --w;
                    continue;
                }
                if (pchunkIdle != pchunk) {
                    RingUnlink(pfrac, pchunkIdle);
                    RingInsertAfter(pfrac, pchunkIdle, pchunk->m_pchunkPrev);
                    if (pchunk == pchunkFirst)
                        pchunkFirst = pchunkIdle;
                }
                AimChunk(pfrac, pchunkIdle, iExpected);
                pchunk = pchunkIdle;
            }
            if (pchunk->m_fLoaded)
                continue;
            CFrac::SSlot *pslotOf = nullptr;
            for (CFrac::SSlot &slot : pfrac->m_aslot) {
                if (slot.pchunk == pchunk)
                    pslotOf = &slot;
            }
            if (pchunk->m_grf & (CFracChunk::s_fIssuing | CFracChunk::s_fInFlight)) {
                if (w > 0) {
                    --w;
                    if (fUrgent && pchunk == pchunkFirst &&
                        (!pslotOf || (!pslotOf->pop && !pslotOf->pread))) {
                        // Another thread is issuing the head's read: wait until it is issued.
                        {
                            CFracUnlocked unlocked;
                            std::this_thread::sleep_for(std::chrono::microseconds(50));
                        }
                        pfrac->m_grf |= CFrac::s_fService;
                        fRestart = true;
                        break;
                    }
                    if (fUrgent && pchunk == pchunkFirst && pslotOf && (pslotOf->pop || pslotOf->pread)) {
                        CallSlotRequest(*pslotOf, s_opWait, true, 0, 0);
                        pfrac->m_grf |= CFrac::s_fService;
                        fRestart = true;
                        break;
                    }
                    if (pslotOf)
                        aaction.push_back({pslotOf, false});
                } else if (pslotOf && (fUrgent || !pslotOf->fCancel)) {
                    pslotOf->fCancel = 1;
                    aaction.push_back({pslotOf, true});
                }
                continue;
            }
            if (w > 0) {
                CFrac::SSlot *pslotFree = nullptr;
                for (CFrac::SSlot &slot : pfrac->m_aslot) {
                    if (!slot.pchunk) {
                        pslotFree = &slot;
                        break;
                    }
                }
                if (pslotFree) {
                    IssueRead(pfrac, pslotFree, pchunk, fUrgent && pchunk == pchunkFirst);
                    pfrac->m_grf |= CFrac::s_fService;
                    fRestart = true;
                    break;
                }
                w = 0;
            }
        }
        // Cancels in reverse order, then deadline refreshes; requests held across the unlocked calls.
        for (auto it = aaction.rbegin(); it != aaction.rend(); ++it) {
            const CFrac::SSlot slot = *it->pslot;
            const int64_t usDeadline =
                slot.pchunk
                    ? pfrac->ChunkDeadline(slot.pchunk->m_ibFile, slot.pchunk->m_ibFile + slot.pchunk->m_cb)
                    : kusFaClockOrigin;
            CallSlotRequest(slot, it->fCancel ? s_opCancel : s_opDeadline, fUrgent && it == aaction.rbegin(),
                            usDeadline, pfrac->m_desc.m_priority);
        }
        // An urgent service that had to cancel reads to free a slot goes round again for the head.
        if (fUrgent && !fRestart && !aaction.empty() && pfrac->m_pchunkHead &&
            !pfrac->m_pchunkHead->m_fLoaded && pfrac->m_state == CFrac::s_stateOpen)
            pfrac->m_grf |= CFrac::s_fService;
    }
    ReleaseObjectRef(pfrac);
}
