#include "ne/file/fracmgr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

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
        if (pfrac->m_cchunkHeld == pfrac->m_cchunkShare)
            pfrac->m_grf &= uint8_t(~CFrac::s_fSurplus);
    }
    if (fGiven)
        m_grf |= s_fHandOut;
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
