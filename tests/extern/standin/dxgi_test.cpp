#include "extern/standin/dxgi/dxgi.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class DxgiTest : public testing::Test
{
protected:
    DxgiTest()
    {
        d3d12::Reset();
        dxgi::Reset();
        void *pv = nullptr;
        EXPECT_EQ(d3d12::D3D12CreateDevice(nullptr, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pv),
                  d3d12::kOk);
        m_pdevice = static_cast<d3d12::CDevice *>(pv);
        EXPECT_EQ(m_pdevice->CreateCommandQueue(0, &m_pqueue), d3d12::kOk);
        EXPECT_EQ(dxgi::CreateDXGIFactory2(0, d3d12::Iid::Factory, &pv), d3d12::kOk);
        m_pfactory = static_cast<dxgi::CFactory *>(pv);
    }
    ~DxgiTest() override
    {
        m_pfactory->Release();
        m_pdevice->Release();
        dxgi::Reset();
    }

    d3d12::CDevice *m_pdevice = nullptr;
    d3d12::CCommandQueue *m_pqueue = nullptr;
    dxgi::CFactory *m_pfactory = nullptr;
};

TEST_F(DxgiTest, BuffersRotateOnPresentAndMustBeHandedBackInThePresentState)
{
    dxgi::SSwapChainDesc desc;
    desc.width = 16;
    desc.height = 8;
    desc.cBuffer = 1;
    dxgi::CSwapChain *pswap = nullptr;
    EXPECT_EQ(m_pfactory->CreateSwapChainForHwnd(m_pqueue, desc, &pswap),
              d3d12::kErrInvalidArg); // flip needs 2
    desc.cBuffer = 3;
    ASSERT_EQ(m_pfactory->CreateSwapChainForHwnd(m_pqueue, desc, &pswap), d3d12::kOk);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pswap->GetCurrentBackBufferIndex(), i % 3);
        EXPECT_EQ(pswap->Present(1, 0), d3d12::kOk);
    }
    EXPECT_EQ(pswap->Present(0, dxgi::kPresentTest), d3d12::kOk);
    EXPECT_EQ(pswap->PresentCount(), 4u);
    EXPECT_EQ(m_pdevice->MisuseCount(), 0u);

    // A buffer still referenced cannot be resized away.
    d3d12::CResource *pbuffer = nullptr;
    ASSERT_EQ(pswap->GetBuffer(1, &pbuffer), d3d12::kOk);
    EXPECT_EQ(pswap->ResizeBuffers(0, 32, 16, 0, 0), d3d12::kErrInvalidCall);
    pbuffer->Release();
    EXPECT_EQ(pswap->ResizeBuffers(0, 32, 16, 0, 0), d3d12::kOk);

    dxgi::SetOccluded(true);
    EXPECT_EQ(pswap->Present(1, 0), d3d12::kStatusOccluded);
    dxgi::SetOccluded(false);
    m_pdevice->Remove(d3d12::kErrDeviceRemoved);
    EXPECT_EQ(pswap->Present(1, 0), d3d12::kErrDeviceRemoved);
    EXPECT_EQ(pswap->Present(5, 0), d3d12::kErrInvalidCall);
    pswap->Release();
    EXPECT_EQ(dxgi::LiveSwapChainCount(), 0);
}

TEST_F(DxgiTest, PresentedFramesAreDumpedAsPng)
{
    const std::string dir = std::string(std::getenv("QUILLMARCH_HOME")) + "/dump";
    std::filesystem::create_directories(dir);
    setenv("QUILLMARCH_PRESENT_DUMP", dir.c_str(), 1);
    dxgi::SSwapChainDesc desc;
    desc.width = 4;
    desc.height = 2;
    dxgi::CSwapChain *pswap = nullptr;
    ASSERT_EQ(m_pfactory->CreateSwapChainForHwnd(m_pqueue, desc, &pswap), d3d12::kOk);
    EXPECT_EQ(pswap->Present(1, 0), d3d12::kOk);
    unsetenv("QUILLMARCH_PRESENT_DUMP");
    pswap->Release();
    int cPng = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        cPng += entry.path().extension() == ".png";
    EXPECT_EQ(cPng, 1);
    std::filesystem::remove_all(dir);
}

TEST_F(DxgiTest, FactoriesGoStaleAndOutputsFollowTheirAdapters)
{
    EXPECT_TRUE(m_pfactory->IsCurrent());
    dxgi::InvalidateFactories();
    EXPECT_FALSE(m_pfactory->IsCurrent());
    d3d12::CAdapter *padapter = nullptr;
    ASSERT_EQ(m_pfactory->EnumAdapters1(0, &padapter), d3d12::kOk);
    EXPECT_EQ(m_pfactory->EnumAdapters1(1, &padapter), d3d12::kErrNotFound);
    dxgi::COutput output;
    ASSERT_EQ(m_pfactory->EnumOutputs(d3d12::PAdapter(0), 0, &output), d3d12::kOk);
    std::vector<dxgi::SModeDesc> amode;
    EXPECT_EQ(output.GetDisplayModeList(d3d12::kFormatR8G8B8A8, &amode), d3d12::kOk);
    EXPECT_FALSE(amode.empty());
    EXPECT_EQ(m_pfactory->EnumOutputs(d3d12::PAdapter(0), 1, &output), d3d12::kErrNotFound);
}

} // namespace
