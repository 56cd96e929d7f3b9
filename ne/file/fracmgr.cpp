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

} // namespace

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
        pchunk->m_pchunkPrev = m_pchunkFreeTail;
        if (m_pchunkFreeTail)
            m_pchunkFreeTail->m_pchunkNext = pchunk;
        else
            m_pchunkFreeHead = pchunk;
        m_pchunkFreeTail = pchunk;
        ++m_cchunkFree;
    }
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
