#include "extern/standin/d3d12/d3d12.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace d3d12;

class D3D12Test : public testing::Test
{
protected:
    D3D12Test() { Reset(); }
    ~D3D12Test() override { Reset(); }

    static CDevice *NewDevice(CAdapter *padapter = nullptr)
    {
        void *pv = nullptr;
        EXPECT_EQ(D3D12CreateDevice(padapter, kFeatureLevel11_0, Iid::Device, &pv), kOk);
        return static_cast<CDevice *>(pv);
    }
};

TEST_F(D3D12Test, DeviceCreationFollowsTheRuntimeAndTheAdaptersFeatureLevel)
{
    ASSERT_EQ(AdapterCount(), 1);
    EXPECT_EQ(PAdapter(1), nullptr);
    EXPECT_EQ(D3D12CreateDevice(nullptr, kFeatureLevel11_0, Iid::Device, nullptr), kFalse);
    EXPECT_EQ(D3D12CreateDevice(nullptr, 0x9300, Iid::Device, nullptr), kErrInvalidArg);
    void *pv = nullptr;
    EXPECT_EQ(D3D12CreateDevice(nullptr, kFeatureLevel11_0, Iid::Other, &pv), kErrNoInterface);

    SAdapterDesc old = DefaultAdapterDesc();
    old.maxFeatureLevel = 0;
    ConfigureAdapters({old, DefaultAdapterDesc()});
    EXPECT_EQ(D3D12CreateDevice(PAdapter(0), kFeatureLevel11_0, Iid::Device, &pv), kErrUnsupported);
    CDevice *pdevice = NewDevice(PAdapter(1));
    EXPECT_EQ(pdevice->PAdapter(), PAdapter(1));
    pdevice->Release();

    SetRuntimePresent(false);
    EXPECT_EQ(D3D12CreateDevice(nullptr, kFeatureLevel11_0, Iid::Device, &pv), kErrFail);
}

TEST_F(D3D12Test, AdaptersDriveTheOutputsTheyName)
{
    SAdapterDesc a = DefaultAdapterDesc();
    a.outputs = {"\\\\.\\DISPLAY2"};
    SAdapterDesc any = DefaultAdapterDesc();
    ConfigureAdapters({a, any});
    EXPECT_EQ(PAdapterOfOutput("\\\\.\\DISPLAY2"), PAdapter(0));
    EXPECT_EQ(PAdapterOfOutput("\\\\.\\DISPLAY1"), PAdapter(1));
    ConfigureAdapters({a});
    EXPECT_EQ(PAdapterOfOutput("\\\\.\\DISPLAY1"), nullptr);
}

TEST_F(D3D12Test, ResourcesAreTrackedAndMisuseIsRefused)
{
    CDevice *pdevice = NewDevice();
    CResource *pgpu = nullptr;
    CResource *pupload = nullptr;
    EXPECT_EQ(pdevice->CreateCommittedResource({HeapType::Default, 0}, &pgpu), kErrInvalidArg);
    ASSERT_EQ(pdevice->CreateCommittedResource({HeapType::Default, 4096}, &pgpu), kOk);
    ASSERT_EQ(pdevice->CreateCommittedResource({HeapType::Upload, 256}, &pupload), kOk);
    EXPECT_EQ(pdevice->LiveResourceCount(), 2);
    SVideoMemoryInfo info{};
    ASSERT_EQ(pdevice->PAdapter()->QueryVideoMemoryInfo(0, 0, &info), kOk);
    EXPECT_EQ(info.currentUsage, 4096u);

    void *pv = nullptr;
    EXPECT_EQ(pgpu->Map(&pv), kErrInvalidArg); // GPU memory cannot be mapped
    ASSERT_EQ(pupload->Map(&pv), kOk);
    EXPECT_NE(pv, nullptr);
    EXPECT_EQ(pupload->Map(&pv), kErrInvalidArg);
    EXPECT_EQ(pupload->Unmap(), kOk);
    EXPECT_EQ(pupload->Unmap(), kErrInvalidArg);

    EXPECT_EQ(pgpu->Release(), 0u);
    EXPECT_EQ(pgpu->Release(), 0u); // past zero: counted, nothing else
    EXPECT_EQ(pgpu->AddRef(), 0u);
    EXPECT_EQ(pdevice->LiveResourceCount(), 1);
    EXPECT_EQ(pdevice->MisuseCount(), 5u);
    ASSERT_EQ(pdevice->PAdapter()->QueryVideoMemoryInfo(0, 0, &info), kOk);
    EXPECT_EQ(info.currentUsage, 0u);
    pupload->Release();
    pdevice->Release();
}

TEST_F(D3D12Test, QueueFencesAndRemovalFollowTheDevice)
{
    CDevice *pdevice = NewDevice();
    CCommandQueue *pqueue = nullptr;
    EXPECT_EQ(pdevice->CreateCommandQueue(2, &pqueue), kErrInvalidArg); // node 1 does not exist
    ASSERT_EQ(pdevice->CreateCommandQueue(0, &pqueue), kOk);
    CFence *pfence = nullptr;
    ASSERT_EQ(pdevice->CreateFence(0, &pfence), kOk);
    EXPECT_EQ(pqueue->Wait(pfence, 1), kErrInvalidArg); // nothing would ever signal it
    EXPECT_EQ(pqueue->Signal(pfence, 1), kOk);
    EXPECT_EQ(pfence->CompletedValue(), 1u);
    EXPECT_EQ(pqueue->Wait(pfence, 1), kOk);

    // Lagged fences land one execution later, or when the CPU waits for them.
    SetFencesLagged(true);
    EXPECT_EQ(pqueue->Signal(pfence, 2), kOk);
    EXPECT_EQ(pfence->CompletedValue(), 1u);
    EXPECT_EQ(pqueue->ExecuteCommandLists(0, nullptr), kOk);
    EXPECT_EQ(pfence->CompletedValue(), 2u);
    EXPECT_EQ(pqueue->Signal(pfence, 3), kOk);
    EXPECT_EQ(pfence->WaitForValue(3), kOk);
    SetFencesLagged(false);

    pdevice->Remove(kErrDeviceRemoved);
    EXPECT_EQ(pqueue->ExecuteCommandLists(0, nullptr), kErrDeviceRemoved);
    pfence->Release();
    pqueue->Release();
    pdevice->Release();
}

// A small frame recorder: an 8 x 4 render target, a flat-colour pipeline and an upload buffer.
class D3D12ReplayTest : public D3D12Test
{
protected:
    D3D12ReplayTest()
    {
        SetDescriptorIncrement(48);
        m_pdevice = NewDevice();
        EXPECT_EQ(m_pdevice->CreateCommandQueue(0, &m_pqueue), kOk);
        SResourceDesc rt;
        rt.width = 8;
        rt.height = 4;
        rt.format = kFormatR8G8B8A8;
        rt.initialState = kStateRenderTarget;
        EXPECT_EQ(m_pdevice->CreateCommittedResource(rt, &m_prt), kOk);
        EXPECT_EQ(m_pdevice->CreateDescriptorHeap(DescriptorHeapType::Rtv, 2, false, 0, &m_prtvHeap), kOk);
        m_pdevice->CreateRenderTargetView(m_prt, 0, m_prtvHeap->CpuStart() + 48);
        SRootSignatureDesc rootDesc;
        rootDesc.params = {{kRootParamCbv, 0, 0, kVisibilityPixel}};
        CBlob *pblob = nullptr;
        EXPECT_EQ(D3D12SerializeRootSignature(&rootDesc, 1, &pblob, nullptr), kOk);
        EXPECT_EQ(m_pdevice->CreateRootSignature(1, pblob->PvBuffer(), pblob->CbBuffer(), &m_proot), kOk);
        pblob->Release();
        static const uint8_t kabVs[] = {'H', 'Q', 'S', 'H', 1};
        static const uint8_t kabFlat[] = {'H', 'Q', 'S', 'H', 2};
        SGraphicsPipelineDesc pipeDesc;
        pipeDesc.prootSignature = m_proot;
        pipeDesc.vs = {kabVs, sizeof(kabVs)};
        pipeDesc.ps = {kabFlat, sizeof(kabFlat)};
        pipeDesc.rtvFormat = kFormatR8G8B8A8;
        EXPECT_EQ(m_pdevice->CreateGraphicsPipelineState(pipeDesc, &m_ppipeline), kOk);
        SResourceDesc upload;
        upload.heap = HeapType::Upload;
        upload.cb = 512;
        EXPECT_EQ(m_pdevice->CreateCommittedResource(upload, &m_pupload), kOk);
        // The left half of the target, in clip space, and a red colour.
        const float av[16] = {-1, 1, 0, 0, 0, 1, 1, 0, -1, -1, 0, 1, 0, -1, 1, 1};
        const float acolor[4] = {1, 0, 0, 1};
        std::memcpy(m_pupload->PbData(), av, sizeof(av));
        std::memcpy(m_pupload->PbData() + 256, acolor, sizeof(acolor));
        EXPECT_EQ(m_pdevice->CreateCommandList(0, &m_plist), kOk);
    }
    ~D3D12ReplayTest() override { m_pdevice->Release(); }

    void RecordQuad()
    {
        m_plist->OMSetRenderTarget(m_prtvHeap->CpuStart() + 48);
        m_plist->SetGraphicsRootSignature(m_proot);
        m_plist->SetPipelineState(m_ppipeline);
        m_plist->RSSetViewport({0, 0, 8, 4, 0, 1});
        m_plist->RSSetScissorRect({0, 0, 8, 4});
        m_plist->IASetVertexBuffer(m_pupload->GpuVirtualAddress(), 64, 16);
        m_plist->SetGraphicsRootConstantBufferView(0, m_pupload->GpuVirtualAddress() + 256);
        m_plist->DrawInstanced(4, 1);
    }

    HRESULT Execute()
    {
        EXPECT_EQ(m_plist->Close(), kOk);
        CGraphicsCommandList *alist[1] = {m_plist};
        const HRESULT hr = m_pqueue->ExecuteCommandLists(1, alist);
        m_plist->Reset();
        return hr;
    }

    uint8_t Red(uint32_t x, uint32_t y) const { return m_prt->PbData()[y * m_prt->RowPitch() + 4 * x]; }

    CDevice *m_pdevice = nullptr;
    CCommandQueue *m_pqueue = nullptr;
    CResource *m_prt = nullptr;
    CDescriptorHeap *m_prtvHeap = nullptr;
    CRootSignature *m_proot = nullptr;
    CPipelineState *m_ppipeline = nullptr;
    CResource *m_pupload = nullptr;
    CGraphicsCommandList *m_plist = nullptr;
};

TEST_F(D3D12ReplayTest, DrawRunsThePixelProgramOverTheCoveredPixels)
{
    EXPECT_EQ(m_pdevice->GetDescriptorHandleIncrementSize(DescriptorHeapType::Rtv), 48u);
    // A cut or foreign root-signature blob is refused.
    CRootSignature *proot = nullptr;
    const uint8_t abCut[16] = {'H', 'Q', 'R', 'S', 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m_pdevice->CreateRootSignature(1, abCut, sizeof(abCut), &proot), kErrInvalidArg);
    EXPECT_EQ(m_pdevice->CreateRootSignature(1, "HQSH", 4, &proot), kErrInvalidArg);
    RecordQuad();
    EXPECT_EQ(Execute(), kOk);
    EXPECT_EQ(Red(0, 0), 255);
    EXPECT_EQ(Red(3, 3), 255);
    EXPECT_EQ(Red(4, 0), 0);
    EXPECT_EQ(m_pdevice->MisuseCount(), 0u);
}

TEST_F(D3D12ReplayTest, StateErrorsAreCountedAndDrawNothing)
{
    // The barrier claims a state the target is not in; the draw then finds it in the wrong one.
    m_plist->ResourceBarrier(m_prt, kStatePresent, kStateCopySource);
    RecordQuad();
    EXPECT_EQ(Execute(), kOk);
    EXPECT_EQ(m_pdevice->MisuseCount(), 2u);
    EXPECT_EQ(Red(0, 0), 0);
    EXPECT_EQ(m_prt->State(), kStateCopySource);
    // An open list is refused.
    CGraphicsCommandList *alist[1] = {m_plist};
    EXPECT_EQ(m_pqueue->ExecuteCommandLists(1, alist), kErrInvalidArg);
}

TEST_F(D3D12ReplayTest, LeakReportNamesEveryLiveDevice)
{
    EXPECT_EQ(LeakReport().size(), 1u);
    EXPECT_NE(LeakReport()[0].find("Halvane Headless Adapter"), std::string::npos);
}

} // namespace
