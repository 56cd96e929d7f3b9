#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/queuemgr.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The platform services with a Direct3D 12 device, as phase 0 leaves them.
class GpuBackendTest : public testing::Test
{
protected:
    GpuBackendTest()
    {
        d3d12::Reset();
        EXPECT_TRUE(qv::CreateServices());
        EXPECT_TRUE(qv::GetLog()->Open());
        qv::GetD3D()->Init(qv::kApiLevelD3D12, false);
        EXPECT_TRUE(qv::GetD3D()->CreateDevice(0));
    }
    ~GpuBackendTest() override
    {
        g_device.ReleaseDevice();
        g_queuem.Reset();
        qv::DestroyServices();
        d3d12::Reset();
    }
};

} // namespace

TEST_F(GpuBackendTest, StartsOnThePlatformDeviceOnceTheMainQueueExists)
{
    d3d12::CDevice *pdevice = qv::GetD3D()->PD3D12Device();
    InitMainGpuQueue(&g_queuem, pdevice);
    ASSERT_TRUE(FInitGpuBackend());
    EXPECT_EQ(g_device.PDevice(), pdevice);
}

TEST_F(GpuBackendTest, FailsWithoutAMainQueue)
{
    g_queuem.Reset();
    EXPECT_FALSE(FInitGpuBackend());
    EXPECT_EQ(g_device.PDevice(), nullptr);
    EXPECT_NE(std::string(qv::GetLog()->ReadTail()).find("[D3D] The GPU backend has no main queue"),
              std::string::npos);
}

TEST_F(GpuBackendTest, FailsWhenThePlatformHasNoDevice)
{
    // The queue was made on a device the platform no longer offers.
    void *pv = nullptr;
    ASSERT_EQ(d3d12::D3D12CreateDevice(nullptr, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pv),
              d3d12::kOk);
    auto *pdevice = static_cast<d3d12::CDevice *>(pv);
    InitMainGpuQueue(&g_queuem, pdevice);
    pdevice->Release();
    qv::DestroyServices();
    ASSERT_TRUE(qv::CreateServices());
    EXPECT_FALSE(FInitGpuBackend());
    EXPECT_EQ(g_device.PDevice(), nullptr);
}

TEST_F(GpuBackendTest, FailedDeviceCreationIsLoggedWithTheCallAndCode)
{
    d3d12::CDevice *pdevice = qv::GetD3D()->PD3D12Device();
    pdevice->Remove(d3d12::kErrDeviceRemoved);
    InitMainGpuQueue(&g_queuem, pdevice);
    EXPECT_FALSE(FInitGpuBackend());
    EXPECT_NE(
        std::string(qv::GetLog()->ReadTail())
            .find("[D3D] m_pDevice->CreateCommandQueue(&desc, IID_PPV_ARGS(&m_apQueue[queuek])) failed with "
                  "HRESULT 2289696773 (0x887a0005)"),
        std::string::npos);
}
