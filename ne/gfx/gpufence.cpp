#include "ne/gfx/gpufence.h"

#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/d3derror.h"

#include <chrono>
#include <thread>

namespace {

// The device offers no completion event here, so a wait polls at this interval.
constexpr std::chrono::microseconds s_dtPollFence{100};

} // namespace

bool CGpuFence::Create(d3d12::CDevice *pdevice)
{
    const d3d12::HRESULT hr = pdevice->CreateFence(m_fencevalueSignalled, &m_pD3D12Fence);
    if (hr != d3d12::kOk) {
        ReportD3DFailure("pDevice->CreateFence(m_fencevalueSignalled, D3D12_FENCE_FLAG_NONE, "
                         "IID_PPV_ARGS(&m_pD3D12Fence))",
                         hr);
        m_pD3D12Fence = nullptr;
        return false;
    }
    return true;
}

void CGpuFence::Release()
{
    if (m_pD3D12Fence)
        m_pD3D12Fence->Release();
    m_pD3D12Fence = nullptr;
}

void WaitForFenceValue(CGpuFence *pfence, uint64_t value)
{
    d3d12::CFence *pfenceD3D = pfence ? pfence->m_pD3D12Fence : nullptr;
    if (!pfenceD3D)
        return;
    while (pfenceD3D->CompletedValue() < value)
        std::this_thread::sleep_for(s_dtPollFence);
}
