#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvd3d12driver.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvframepacing.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;

TEST(QvDXGI, VendorClassesAndListedAmdDevices)
{
    EXPECT_EQ(VendorClassOf(0x1002), kVendorClassAmd);
    EXPECT_EQ(VendorClassOf(0x1022), kVendorClassAmd);
    EXPECT_EQ(VendorClassOf(0x10DE), kVendorClassNvidia);
    EXPECT_EQ(VendorClassOf(0x8086), kVendorClassIntel);
    EXPECT_EQ(VendorClassOf(0x163C), kVendorClassOther);
    EXPECT_TRUE(FIsListedAmdDevice(0x1002, 0x6799));
    EXPECT_TRUE(FIsListedAmdDevice(0x1022, 0x983F));
    EXPECT_FALSE(FIsListedAmdDevice(0x1002, 0x6824));
    EXPECT_FALSE(FIsListedAmdDevice(0x10DE, 0x6799));
}

struct SBufferCase
{
    const char *pszName;
    bool fFullscreen, fExclusive, fHdr;
    uint32_t vsync;
    bool fSteamDeck, fD3D12;
    uint32_t cNode, cAmdGpu;
    uint32_t cBuffer;
};

class BufferCount : public testing::TestWithParam<SBufferCase>
{
};

TEST_P(BufferCount, FollowsTheDriverTheModeAndTheNodes)
{
    const SBufferCase &k = GetParam();
    SQvGraphicsConfig c;
    c.Fullscreen = k.fFullscreen;
    c.ExclusiveFullscreen = k.fExclusive;
    c.HDR = k.fHdr;
    c.VSync = k.vsync;
    EXPECT_EQ(SwapChainBufferCount(c, k.fSteamDeck, k.fD3D12, k.cNode, k.cAmdGpu), k.cBuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferCount,
    testing::Values(SBufferCase{"D3D12", false, false, false, 1, false, true, 1, 1, 2},
                    SBufferCase{"D3D12SteamDeck", false, false, false, 1, true, true, 1, 1, 3},
                    SBufferCase{"D3D12TwoNodesVSync", false, false, false, 1, false, true, 2, 1, 4},
                    SBufferCase{"D3D12TwoNodesNoVSync", false, false, false, 0, false, true, 2, 1, 2},
                    SBufferCase{"D3D11WindowedSdr", false, false, false, 1, false, false, 1, 1, 1},
                    SBufferCase{"D3D11WindowedSdrSteamDeck", false, false, false, 1, true, false, 1, 1, 2},
                    SBufferCase{"D3D11WindowedHdr", false, false, true, 1, false, false, 1, 1, 2},
                    SBufferCase{"D3D11ExclusiveCrossfire", true, true, false, 1, false, false, 1, 2, 3}),
    [](const testing::TestParamInfo<SBufferCase> &info) { return std::string(info.param.pszName); });

TEST(QvDXGI, SyncIntervalFollowsVSyncUnlessTheLatencyModeBoosts)
{
    const struct
    {
        uint32_t reflex, vsync, interval;
    } akase[] = {{0, 3, 3}, {1, 2, 2}, {2, 3, 1}, {2, 0, 0}, {3, 1, 1}};
    for (const auto &k : akase) {
        SQvGraphicsConfig c;
        c.ReflexMode = k.reflex;
        c.VSync = k.vsync;
        EXPECT_EQ(SyncInterval(c), k.interval) << k.reflex << " " << k.vsync;
    }
}

TEST(QvDXGI, HdrRequestOfAConfiguration)
{
    SQvGraphicsConfig c;
    c.HDR = false;
    EXPECT_EQ(ColorSpaceRequest(c).kind, 0);
    c.HDR = true;
    c.HDRMaxNits = 1000.0f;
    const QvColorSpaceRequest request = ColorSpaceRequest(c);
    EXPECT_EQ(request.kind, 1);
    EXPECT_EQ(request.transfer, 2);
    EXPECT_EQ(request.primaries, 1);
    EXPECT_FLOAT_EQ(request.minLuminance, 0.0001f);
    EXPECT_FLOAT_EQ(request.maxLuminance, 1000.0f);
    EXPECT_FLOAT_EQ(request.maxContentLight, 1000.0f);
    EXPECT_FLOAT_EQ(request.maxFrameAverageLight, 500.0f);
    // What the metadata carries of it.
    EXPECT_EQ(uint32_t(request.maxLuminance * 10000.0f), 10000000u);
    EXPECT_EQ(uint16_t(request.maxContentLight), 1000u);
}

struct SDriverCase
{
    const char *pszName;
    int vendorClass;
    const char *pszVersion;
    bool fOld;
    const char *pszMin;
};

class DriverVersion : public testing::TestWithParam<SDriverCase>
{
};

TEST_P(DriverVersion, OldDriversAreFoundByVendor)
{
    const SDriverCase &k = GetParam();
    char szMin[20] = {};
    EXPECT_EQ(FDriverTooOld(k.vendorClass, k.pszVersion, szMin, sizeof(szMin)), k.fOld);
    EXPECT_STREQ(szMin, k.pszMin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverVersion,
    testing::Values(SDriverCase{"Nvidia55244", kVendorClassNvidia, "552.44", false, "552.44"},
                    SDriverCase{"Nvidia55243", kVendorClassNvidia, "552.43", true, "552.44"},
                    SDriverCase{"Nvidia55199", kVendorClassNvidia, "551.99", true, "552.44"},
                    SDriverCase{"Nvidia560", kVendorClassNvidia, "560.1b", false, "552.44"},
                    SDriverCase{"Amd2431", kVendorClassAmd, "24.3.1", false, "24.3.1"},
                    SDriverCase{"Amd2429", kVendorClassAmd, "24.2.9", true, "24.3.1"},
                    SDriverCase{"AmdFourParts", kVendorClassAmd, "23.40.26.9", true, "23.40.27.1"},
                    SDriverCase{"AmdTwoPartsNeverOld", kVendorClassAmd, "1.2", false, "0.0.0"},
                    SDriverCase{"IntelNotChecked", kVendorClassIntel, "1.0", false, ""}),
    [](const testing::TestParamInfo<SDriverCase> &info) { return std::string(info.param.pszName); });

TEST(QvD3D, DriverVersionPartsAreTheirLeadingDigits)
{
    uint32_t a[4];
    EXPECT_EQ(ParseDriverVersion("31.0.15.5244", a), 4);
    EXPECT_EQ(a[3], 5244u);
    EXPECT_EQ(ParseDriverVersion("552.44b.x", a), 3);
    EXPECT_EQ(a[0], 552u);
    EXPECT_EQ(a[1], 44u);
    EXPECT_EQ(a[2], 0u);
    EXPECT_EQ(ParseDriverVersion("", a), 0);
}

TEST(QvD3D12Driver, PipelineIndexFollowsCopyGammaOutlineAndAlpha)
{
    const struct
    {
        bool fCopy, fGamma, fHdr, fOutline;
        float alpha;
        uint32_t index;
    } akase[] = {
        {true, true, true, false, 1.0f, 0},    {true, true, false, false, 1.0f, 1},
        {true, false, false, false, 1.0f, 2},  {false, false, false, true, 1.0f, 3},
        {false, false, false, false, 1.0f, 4}, {false, false, false, false, 0.5f, 9},
        {false, false, false, true, 0.5f, 8},  {true, false, false, false, 0.0f, 7},
    };
    for (const auto &k : akase)
        EXPECT_EQ(QuadPipelineIndex(k.fCopy, k.fGamma, k.fHdr, k.fOutline, k.alpha), k.index);
}

TEST(QvD3D12Driver, UploadBufferNeverHandsOutBytesPastItsEnd)
{
    void *pv = nullptr;
    ASSERT_EQ(d3d12::D3D12CreateDevice(nullptr, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pv),
              d3d12::kOk);
    auto *pdevice = static_cast<d3d12::CDevice *>(pv);
    QvUploadBuffer upload;
    upload.Create(pdevice, 512, 0);
    ASSERT_NE(upload.mapped, nullptr);
    EXPECT_EQ(upload.Alloc(64, 16), 0u);
    EXPECT_EQ(upload.Alloc(16, 256), 256u);
    EXPECT_EQ(upload.Alloc(200, 16), 272u);
    EXPECT_EQ(upload.Alloc(64, 16), kUploadAllocFailed); // 480 + 64 > 512
    EXPECT_EQ(upload.offset, 472u);
    EXPECT_EQ(upload.Alloc(16, 256), kUploadAllocFailed); // aligned start 512 leaves nothing
    upload.Reset();
    EXPECT_EQ(upload.Alloc(512, 16), 0u);
    upload.Release();
    pdevice->Release();
}

TEST(QvFramePacingQueue, WorkerSignalsEachEntryAndShutdownJoinsItBeforeFreeing)
{
    QvFramePacingQueue idle;
    idle.Shutdown(); // never started: harmless
    EXPECT_FALSE(idle.FStarted());

    void *pv = nullptr;
    ASSERT_EQ(d3d12::D3D12CreateDevice(nullptr, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pv), d3d12::kOk);
    auto *pdevice = static_cast<d3d12::CDevice *>(pv);
    d3d12::CFence *pfence = nullptr;
    QvFramePacingQueue pacing;
    ASSERT_EQ(pdevice->CreateFence(pacing.m_valueNext, &pfence), d3d12::kOk);
    ++pacing.m_valueNext;
    ASSERT_TRUE(pacing.Start(pfence));
    pacing.Append(1, 0);
    pacing.Append(2, 1000); // 1 ms
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pfence->CompletedValue() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pfence->CompletedValue(), 2u);
    pacing.Shutdown(); // the worker waits on an empty queue: woken and joined
    EXPECT_FALSE(pacing.FStarted());
    EXPECT_EQ(pacing.m_pFence, nullptr);
    EXPECT_TRUE(pacing.m_queue.empty());
    pdevice->Release();
}

} // namespace
