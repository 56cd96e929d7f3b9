#include "extern/standin/d3d12/d3d12.h"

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

} // namespace
