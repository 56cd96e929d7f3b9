#include "ne/render/gpujob.h"

#include <atomic>
#include <cstring>

namespace {

constexpr uint32_t kcbUploadRing = 1u << 20;
constexpr uint32_t kcbUploadAlign = 256;

std::atomic<uint64_t> s_fenceNext{1};
alignas(kcbUploadAlign) uint8_t s_abUploadRing[kcbUploadRing];
std::atomic<uint32_t> s_ibUploadRing{0};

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
    const uint32_t ib = s_ibUploadRing.fetch_add(cbAligned);
    if (ib + cbAligned > kcbUploadRing || ib + cbAligned < ib)
        return nullptr;
    *pibOffset = ib;
    return s_abUploadRing + ib;
}

void ResetUploadRing()
{
    std::memset(s_abUploadRing, 0,
                s_ibUploadRing.load() < kcbUploadRing ? s_ibUploadRing.load() : kcbUploadRing);
    s_ibUploadRing.store(0);
}
