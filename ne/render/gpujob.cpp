#include "ne/render/gpujob.h"

#include "ne/render/techniqueref.h"

#include <atomic>
#include <cstring>

namespace {

// Two halves, one per frame parity: what a frame wrote stays intact through the next frame,
// while the GPU may still read it, and is reused the frame after.
constexpr uint32_t kcbUploadHalf = 1u << 20;
constexpr uint32_t kcbUploadAlign = 256;

std::atomic<uint64_t> s_fenceNext{1};
alignas(kcbUploadAlign) uint8_t s_abUploadRing[2][kcbUploadHalf];
std::atomic<uint32_t> s_ibUploadRing{0};
std::atomic<uint32_t> s_parityUploadRing{0};

} // namespace

bool CGpuJob::SubmitIfPending(uint64_t *pfence)
{
    const size_t icmdStart = m_asubmit.empty() ? 0 : m_asubmit.back().icmdEnd;
    if (m_ctx.m_acmd.size() == icmdStart && m_cTransientPending == 0 && m_cConstPending == 0)
        return false;
    const uint64_t fence = s_fenceNext.fetch_add(1);
    m_asubmit.push_back({m_ctx.m_acmd.size(), fence, m_cTransientPending, m_iConstPending, m_cConstPending});
    m_cTransientPending = 0;
    m_iConstPending = 0;
    m_cConstPending = 0;
    if (pfence)
        *pfence = fence;
    return true;
}

void CGpuJob::Destroy()
{
    m_ctx.m_acmd.clear();
    m_ctx.m_acmd.shrink_to_fit();
}

void UseComputeTechnique(const STechniqueRef *pref, CGpuJob *pjob)
{
    UseTechnique(pref, &pjob->m_ctx);
    if (pjob->m_wStateApplied != pjob->m_wStatePending)
        pjob->m_wStateApplied = pjob->m_wStatePending;
}

void InitTransientGpuAllocKind2(CGpuJob *pjob, int, const void *, int cRecord)
{
    pjob->m_cTransientPending += cRecord;
}

void WaitForGpuFence(CGpuJob *pjob, uint64_t fence)
{
    pjob->m_fenceWaited = fence;
}

uint64_t GpuFenceLast()
{
    return s_fenceNext.load() - 1;
}

void *PvAllocUploadRing(uint32_t cb, uint32_t *pibOffset)
{
    const uint32_t cbAligned = (cb + kcbUploadAlign - 1) & ~(kcbUploadAlign - 1);
    if (cbAligned < cb || cbAligned > kcbUploadHalf)
        return nullptr;
    // A compare-exchange rather than an add, so refused requests never push the cursor round
    // past zero into memory already handed out.
    uint32_t ib = s_ibUploadRing.load(std::memory_order_relaxed);
    do {
        if (ib > kcbUploadHalf - cbAligned)
            return nullptr;
    } while (!s_ibUploadRing.compare_exchange_weak(ib, ib + cbAligned, std::memory_order_relaxed));
    const uint32_t parity = s_parityUploadRing.load(std::memory_order_relaxed);
    *pibOffset = parity * kcbUploadHalf + ib;
    return s_abUploadRing[parity] + ib;
}

uint32_t OffsetInFrameBuffer(const void *pv)
{
    const auto *pb = static_cast<const uint8_t *>(pv);
    for (uint32_t parity = 0; pb && parity < 2; ++parity) {
        const uint8_t *pbHalf = s_abUploadRing[parity];
        if (pb >= pbHalf && pb < pbHalf + kcbUploadHalf)
            return parity * kcbUploadHalf + uint32_t(pb - pbHalf);
    }
    return 0;
}

void ResetUploadRing()
{
    const uint32_t ib = s_ibUploadRing.load();
    std::memset(s_abUploadRing[s_parityUploadRing.load()], 0, ib < kcbUploadHalf ? ib : kcbUploadHalf);
    s_ibUploadRing.store(0);
}

void TurnUploadRing()
{
    s_parityUploadRing.store(s_parityUploadRing.load() ^ 1u);
    s_ibUploadRing.store(0);
}

uint32_t CbUploadRingUsed()
{
    const uint32_t ib = s_ibUploadRing.load();
    return ib < kcbUploadHalf ? ib : kcbUploadHalf;
}
