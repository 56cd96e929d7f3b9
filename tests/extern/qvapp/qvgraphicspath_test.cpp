#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvnvidia.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvrenderthread.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/standin/window/window.h"
#include "ne/natives/optionsmenunatives.h"
#include "tests/extern/qvapp/crashchild.h"
#include "tests/extern/qvapp/dumpreader.h"
#include "tests/extern/qvapp/graphicspath.h"

#include <atomic>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

// Every engine-heap block comes from this allocator; counting its calls tells whether a stretch
// of frames allocated anything.
namespace {
std::atomic<bool> s_fCounting{false};
std::atomic<uint64_t> s_cAlloc{0};
} // namespace

extern "C" void *mi_malloc_aligned(size_t cb, size_t cbAlign)
{
    using Pfn = void *(*)(size_t, size_t);
    static const Pfn s_pfnReal = reinterpret_cast<Pfn>(dlsym(RTLD_NEXT, "mi_malloc_aligned"));
    if (s_fCounting)
        ++s_cAlloc;
    return s_pfnReal(cb, cbAlign);
}

namespace {

using namespace qv;
using qmtest::GraphicsPathTest;

constexpr uint32_t kcFrameRun = 60;

TEST_F(GraphicsPathTest, StartupLogsTheDeviceAndSixtyFramesArePresentedCleanly)
{
    ASSERT_TRUE(Start());
    for (uint32_t i = 0; i < kcFrameRun; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(PDevice()->PresentCount(), kcFrameRun);
    EXPECT_EQ(PDevice()->MisuseCount(), 0u);
    const std::string log = LogText();
    EXPECT_NE(log.find("[D3D] Max supported feature level: 11.0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[Render] GPU node count: 1\n"), std::string::npos);
    EXPECT_NE(log.find("[DXGI] Created swapchain.\n"), std::string::npos);
    EXPECT_NE(log.find("[SwapChain] Successfully created.\n"), std::string::npos);
}

TEST_F(GraphicsPathTest, ForcedAspectRatioDrawsTheBarsAroundTheScene)
{
    ASSERT_TRUE(Start(Windowed(1920, 1080, [](IQvSettings *psettings) {
        psettings->SetUInt("ForcedAspectRatio", kSectionGraphics, 5);
    })));
    const QvSurfaceRect &vp = *GetSwapChain()->PDisplayViewport();
    EXPECT_EQ(vp.y, 128);
    EXPECT_EQ(vp.height, 823u);
    FillGameImage(255);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(PresentedRed(960, 0), 0);
    EXPECT_EQ(PresentedRed(960, 127), 0);
    EXPECT_EQ(PresentedRed(960, 128), 255);
    EXPECT_EQ(PresentedRed(960, 950), 255);
    EXPECT_EQ(PresentedRed(960, 951), 0);
    EXPECT_EQ(PDevice()->MisuseCount(), 0u);
}

TEST_F(GraphicsPathTest, GammaOfTheSettingIsAppliedToTheSceneCopy)
{
    ASSERT_TRUE(Start(Windowed(640, 360, [](IQvSettings *psettings) {
        psettings->SetFloat("NormalizedGammaDecodingPower", kSectionGraphics, 0.0f);
    })));
    FillGameImage(128);
    ASSERT_TRUE(Frame());
    // Exponent 2.0: (128 / 255)^2 * 255 = 64.25.
    EXPECT_EQ(PresentedRed(320, 180), 64);
}

TEST_F(GraphicsPathTest, LetterboxFadeShowsItsBarsAtOnceAndFadesThemOut)
{
    ASSERT_TRUE(Start(Windowed(1920, 1080)));
    FillGameImage(255);
    GetSwapChain()->SetLetterboxFade(true, 0.0f, 2.35f, 2.35f);
    ASSERT_TRUE(Frame());
    // b = ((1 - 1.7777778 / 2.35) * 1080 + 1) / 2 = 132: opaque bars above and below.
    EXPECT_EQ(PresentedRed(960, 100), 0);
    EXPECT_EQ(PresentedRed(960, 1000), 0);
    EXPECT_EQ(PresentedRed(960, 540), 255);
    EXPECT_FLOAT_EQ(GetSwapChain()->FadeAlpha(), 1.0f);
    GetSwapChain()->SetLetterboxFade(false, 2.0f, 1.0f, 1.0f);
    ASSERT_TRUE(Frame());
    EXPECT_LT(GetSwapChain()->FadeAlpha(), 1.0f);
    EXPECT_GT(GetSwapChain()->FadeAlpha(), 0.5f);
    EXPECT_GT(PresentedRed(960, 100), -1);
}

TEST_F(GraphicsPathTest, OccludedWindowSkipsPresentsAndLogsOnce)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame());
    dxgi::SetOccluded(true);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(PDevice()->PresentCount(), 1u);
    EXPECT_EQ(qmtest::CountOf(LogText(), "[DXGI] Window occluded. Skipping present\n"), 1);
    dxgi::SetOccluded(false);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(PDevice()->PresentCount(), 2u);
    EXPECT_EQ(PDevice()->MisuseCount(), 0u);
}

TEST_F(GraphicsPathTest, CaptureIsReadBackTwoFramesAfterItsCopyAndASecondRequestIsIgnored)
{
    ASSERT_TRUE(Start(Windowed(640, 360)));
    FillGameImage(200);
    int cFirst = 0, cSecond = 0;
    ScreenshotCallbackParams seen{};
    GetD3D()->RequestCapture([&](const ScreenshotCallbackParams &frame) {
        ++cFirst;
        seen = frame;
        EXPECT_EQ(static_cast<const uint8_t *>(frame.pvPixels)[0], 200);
    });
    ASSERT_TRUE(Frame()); // the copy is recorded
    EXPECT_EQ(GetD3D()->CaptureState(), 2);
    GetD3D()->RequestCapture([&](const ScreenshotCallbackParams &) { ++cSecond; });
    ASSERT_TRUE(Frame());
    EXPECT_EQ(cFirst, 0);
    ASSERT_TRUE(Frame()); // read back two frames after the copy
    EXPECT_EQ(cFirst, 1);
    EXPECT_EQ(cSecond, 0);
    EXPECT_EQ(GetD3D()->CaptureState(), 0);
    EXPECT_EQ(seen.width, 640u);
    EXPECT_EQ(seen.height, 360u);
    EXPECT_EQ(seen.dxgiFormat, kDxgiFormatR8G8B8A8);
    EXPECT_EQ(seen.rowPitch, 2560u);
    EXPECT_EQ(PDevice()->MisuseCount(), 0u);
}

TEST_F(GraphicsPathTest, CapturedFrameIsSavedAsPngInTheScreenshotFolder)
{
    ASSERT_TRUE(Start(Windowed(640, 360)));
    const std::u16string wfolder = GetApp()->PszScreenshotFolder();
    const std::string folder = WideToMultiByte(wfolder.data(), int(wfolder.size()), kcpUtf8);
    ASSERT_FALSE(folder.empty());
    GetApp()->CaptureScreenshot();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string png = qmtest::ReadFile(files[0].string());
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(GraphicsPathTest, SteadyFramesAllocateNothing)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame()); // the first frames make the target's objects
    s_cAlloc = 0;
    s_fCounting = true;
    for (int i = 0; i < 10; ++i)
        Frame();
    s_fCounting = false;
    EXPECT_EQ(s_cAlloc.load(), 0u);
}

TEST_F(GraphicsPathTest, HdrMetadataCarriesTheConfiguredPeakBrightness)
{
    disp::SMonitorDesc monitor = disp::DefaultMonitor();
    monitor.hdrSupported = true;
    monitor.maxLuminance = 1000.0f;
    disp::SetMonitors({monitor});
    ASSERT_TRUE(Start([](IQvSettings *psettings) {
        psettings->SetBool("HDR", kSectionGraphics, true);
        psettings->SetFloat("HDRMaxNits", kSectionGraphics, 1000.0f);
    }));
    dxgi::CSwapChain *pswap = GetDXGI()->PSwapChain();
    ASSERT_NE(pswap, nullptr);
    EXPECT_EQ(pswap->ColorSpace(), dxgi::kColorSpaceRgbG2084P2020);
    ASSERT_TRUE(pswap->FHasMetadata());
    // The stored setting reads back within a float step of 1000 nits.
    EXPECT_NEAR(double(pswap->Metadata().maxMasteringLuminance), 10000000.0, 2.0);
    EXPECT_EQ(pswap->Metadata().maxContentLightLevel, 1000u);
    EXPECT_EQ(pswap->Metadata().maxFrameAverageLightLevel, 500u);
    EXPECT_EQ(pswap->Metadata().redPrimary[0], 35400u); // 0.708 * 50000
}

TEST_F(GraphicsPathTest, MissingDirect3D12EntryPointFallsBackToDirect3D11AndStops)
{
    modules::Install(
        modules::SystemFolder() + "d3d12.dll",
        modules::SImage{{{"D3D12CreateDevice", reinterpret_cast<modules::PfnProc>(&d3d12::D3D12CreateDevice)}}});
    EXPECT_FALSE(Start());
    const std::string log = LogText();
    EXPECT_NE(log.find("[SwapChain] Failed to obtain D3D12 function addresses\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[D3D] Failed to initialize D3D12. Falling back to D3D11.\n"), std::string::npos)
        << log;
    EXPECT_EQ(GetD3D()->ApiKind(), kApiLevelD3D11);
    EXPECT_EQ(log.find("[QvApp] PreInit successful."), std::string::npos);
}

TEST_F(GraphicsPathTest, SideBySideStereoDrawsEachEyeIntoItsHalf)
{
    ASSERT_TRUE(Start([](IQvSettings *psettings) {
        psettings->SetBool("Fullscreen", kSectionGraphics, true);
        psettings->SetBool("ExclusiveFullscreen", kSectionGraphics, false);
    }));
    IQvApp *papp = GetApp();
    SQvGraphicsConfig c = *papp->PGraphicsConfig();
    c.StereoMode = kStereoSideBySide;
    papp->SetRenderWaitDecoupled(true); // no render thread here: the change runs in one call
    papp->ApplyGraphicsConfig(c, true);
    ASSERT_TRUE(papp->EnforceDisplaySettings());
    ASSERT_TRUE(papp->FStereoEnabled());
    // Each eye renders at half the width; the second image exists for the right eye.
    EXPECT_EQ(GetSwapChain()->POutputSize()->width, 960u);
    ASSERT_NE(GetD3D()->PSecondImage(0), nullptr);
    FillGameImage(255);
    FillGameImage(100, true);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(PresentedRed(480, 540), 255);
    EXPECT_EQ(PresentedRed(1440, 540), 100);
    EXPECT_EQ(PDevice()->MisuseCount(), 0u);
}

TEST_F(GraphicsPathTest, OptionsChangedInTheMenuSurviveARestart)
{
    ASSERT_TRUE(Start(Windowed(1280, 720)));
    IQvApp *papp = GetApp();
    papp->SetRenderWaitDecoupled(true); // no render thread here: each change runs in one call
    const uint32_t shadow = papp->PGraphicsConfig()->ShadowQuality;
    ASSERT_TRUE(OptionsMenuOpenNative());
    // A change of the display record takes effect at the frame's enforcement step.
    OptionItemStepNative(3007, shadow == 0 ? 1 : -1); // immediate
    EXPECT_TRUE(papp->EnforceDisplaySettings());
    OptionItemSetNative(2040, 3.0f); // deferred until applied
    EXPECT_FALSE(papp->EnforceDisplaySettings());
    OptionsMenuApplyNative();
    EXPECT_TRUE(papp->EnforceDisplaySettings());
    OptionItemSetNative(3031, papp->PGraphicsConfig()->Bloom ? 0.0f : 1.0f); // left pending
    const bool fBloom = papp->PGraphicsConfig()->Bloom;
    OptionsMenuCloseNative();
    const uint32_t shadowSet = papp->PGraphicsConfig()->ShadowQuality;
    ASSERT_NE(shadowSet, shadow);
    ASSERT_EQ(papp->PGraphicsConfig()->ForcedAspectRatio, 3u);
    Stop();

    ASSERT_TRUE(Start());
    const SQvGraphicsConfig &c = *GetApp()->PGraphicsConfig();
    EXPECT_EQ(c.ShadowQuality, shadowSet);
    EXPECT_EQ(c.ForcedAspectRatio, 3u);
    EXPECT_EQ(c.WindowWidth, 1280u);
    EXPECT_EQ(c.Bloom, fBloom);
}

TEST_F(GraphicsPathTest, CursorFlagInFullscreenMeasuresTheCursorOnTheBackBuffer)
{
    ASSERT_TRUE(Start([](IQvSettings *psettings) {
        psettings->SetBool("Fullscreen", kSectionGraphics, true);
        psettings->SetBool("ExclusiveFullscreen", kSectionGraphics, false);
    }));
    // The window takes the focus of its first show, as the first frame does.
    wnd::SMsg msg{};
    while (wnd::PeekMessage(&msg, true))
        wnd::DispatchMessage(&msg);
    GetGameWindow()->Update(0.016f);
    ASSERT_FALSE(GetApp()->FInputBlocked());
    IQvInput *pinput = GetInput();
    const QvSurfaceRect &buffer = *GetSwapChain()->PBackBufferSize();
    ASSERT_GT(buffer.width, 0u);
    ASSERT_TRUE(wnd::SetPhysicalCursorPos(int32_t(buffer.width / 2), int32_t(buffer.height / 4)));
    pinput->Update(0.016f, true);
    float x = -1.0f, y = -1.0f;
    GetApp()->SetCursorFlagValue(7);
    pinput->GetCursor(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    // Without the flag the cursor is the output cursor over the output.
    GetApp()->SetCursorFlagValue(0);
    float xOut = -1.0f, yOut = -1.0f;
    pinput->GetCursor(&x, &y);
    pinput->GetOutputCursorNormalized(&xOut, &yOut);
    EXPECT_EQ(x, xOut);
    EXPECT_EQ(y, yOut);
}

TEST_F(GraphicsPathTest, MultiGpuHintReachesTheVendorServiceOnlyOffDirect3D12)
{
    struct FakeNvidia final : IQvNvidia
    {
        int32_t SliResourceHint(void *, uint32_t kind) override
        {
            kinds.push_back(kind);
            return 0;
        }
        std::vector<uint32_t> kinds;
    } nvidia;
    d3d12::SAdapterDesc desc = d3d12::DefaultAdapterDesc();
    desc.vendorId = 0x10de;
    d3d12::ConfigureAdapters({desc});
    // Without the D3D12 entry points start-up falls back to the Direct3D 11 kind and stops.
    modules::Install(
        modules::SystemFolder() + "d3d12.dll",
        modules::SImage{{{"D3D12CreateDevice", reinterpret_cast<modules::PfnProc>(&d3d12::D3D12CreateDevice)}}});
    EXPECT_FALSE(Start());
    ASSERT_EQ(GetDXGI()->VendorClass(), kVendorClassNvidia);
    void *pvOld = SwapServiceForTest(kSlotNvidia, static_cast<IQvNvidia *>(&nvidia));
    int resource = 0;
    GetD3D()->SetMultiGpuHint(&resource, 1);
    EXPECT_EQ(nvidia.kinds, std::vector<uint32_t>{1});
    SwapServiceForTest(kSlotNvidia, pvOld);
}

TEST_F(GraphicsPathTest, HealthyDeviceCheckLogsNothing)
{
    ASSERT_TRUE(Start());
    const size_t cchBefore = LogText().size();
    GetD3D()->HandleD3DError(0);
    EXPECT_EQ(LogText().size(), cchBefore);
}

TEST_F(GraphicsPathTest, ConfigurationChangesResizeOrRecreateAsTheirTriggersSay)
{
    ASSERT_TRUE(Start(Windowed(1280, 720)));
    IQvSwapChain *pswap = GetSwapChain();
    const auto count = [](const char *psz) { return qmtest::CountOf(LogText(), psz); };
    SQvGraphicsConfig c = pswap->Applied();

    // Exclusive fullscreen alone resizes, naming the old and the new state.
    c.Fullscreen = c.ExclusiveFullscreen = true;
    c.FullscreenWidth = 1920;
    c.FullscreenHeight = 1080;
    EXPECT_TRUE(pswap->ApplyConfig(c));
    EXPECT_EQ(
        count("[QvSwapChainImpl] Exclusive fullscreen change caused swapchain resize: non to exclusive\n"),
        1);
    EXPECT_EQ(count("[SwapChain] Recreating swapchain...\n"), 0);
    EXPECT_EQ(pswap->PBackBufferSize()->width, 1920u);
    EXPECT_TRUE(GetDXGI()->FIsFullscreen());
    EXPECT_EQ(m_engine.swapChainChanges, "begin;end;"); // the engine let go of the buffers around it

    // The force flag resizes in exclusive fullscreen and recreates outside it; it is not kept.
    c.forceRelayout = true;
    EXPECT_TRUE(pswap->ApplyConfig(c));
    EXPECT_EQ(count("[QvSwapChainImpl] Force swapchain resize\n"), 1);
    EXPECT_FALSE(pswap->Applied().forceRelayout);
    c.ExclusiveFullscreen = false;
    EXPECT_TRUE(pswap->ApplyConfig(c));
    EXPECT_EQ(count("[QvSwapChainImpl] Force swapchain recreate\n"), 1);
    EXPECT_EQ(count("[SwapChain] Successfully recreated.\n"), 1);
    EXPECT_EQ(m_engine.swapChainChanges, "begin;end;begin;end;begin;end;");
    c.forceRelayout = false;

    // Frame generation from FSR to DLSS: both messages.
    c.FrameGen = kFrameGenFsr;
    pswap->ApplyConfig(c);
    c.FrameGen = kFrameGenDlss;
    pswap->ApplyConfig(c);
    EXPECT_EQ(count("[QvSwapChainImpl] Swapchain recreation caused by enabling/disabling DLSSG\n"), 1);
    EXPECT_EQ(
        count("[QvSwapChainImpl] Swapchain recreation caused by enabling/disabling FSR frame generation\n"),
        2);

    // HDR wanted on a monitor without it recreates on every application.
    c.HDR = true;
    pswap->ApplyConfig(c);
    pswap->ApplyConfig(c);
    EXPECT_EQ(count("[QvSwapChainImpl] HDR change caused swapchain recreate\n"), 2);
    EXPECT_FALSE(pswap->Applied().HDR);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(PDevice()->MisuseCount(), 0u);
}

TEST_F(GraphicsPathTest, StaleFactoryIsRecreatedOnTheRenderThreadAndForcesAnApply)
{
    ASSERT_TRUE(Start());
    dxgi::InvalidateFactories();
    EXPECT_TRUE(GetDXGI()->FFactoryStale());
    // The correction reaches the application from the render thread while this thread waits.
    EXPECT_TRUE(static_cast<QvAppImpl *>(GetApp())->SendRenderCommand(kRenderCmdRefreshAdapter));
    EXPECT_FALSE(GetDXGI()->FFactoryStale());
    const std::string log = LogText();
    EXPECT_NE(log.find("[QvAppImpl] Recreating DXGI\n"), std::string::npos);
    EXPECT_NE(log.find("[QvAppImpl] Force swap chain recreate to use new DXGIFactory\n"), std::string::npos);
    EXPECT_TRUE(GetApp()->FDisplayChangePending());
}

// The device check in a child: the device as the platform start-up makes it, then a fault.
void BringUpDevice()
{
    GetSwapChain()->Init(false);
    GetMonitor()->EnumerateDisplayModes();
    if (!GetD3D()->Init(kApiLevelD3D12, false) || !GetD3D()->CreateDevice(0))
        _exit(qmtest::kExitNoCrash + 2);
}

void RemoveDevice()
{
    BringUpDevice();
    GetD3D()->PD3D12Device()->Remove(d3d12::kErrDeviceRemoved);
    GetD3D()->HandleD3DError(0);
}

void RunOutOfVideoMemory()
{
    BringUpDevice();
    GetD3D()->HandleD3DError(d3d12::kErrOutOfMemory);
}

class DeviceFaultTest : public testing::Test
{
protected:
    qmtest::ScopedHome m_home{"devicefault"};
};

TEST_F(DeviceFaultTest, RemovedDeviceIsReportedShownAndDumped)
{
    const qmtest::SCrashRun run = qmtest::RunCrashChild(m_home.Dir(), nullptr, &RemoveDevice);
    ASSERT_TRUE(run.fExited) << run.log;
    EXPECT_EQ(run.exitCode, kExitCodeCrash) << run.log;
    EXPECT_NE(run.log.find("[D3D] ERROR! Device removed detected (0x887A0005: DXGI_ERROR_DEVICE_REMOVED)\n"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("[D3D] GPU temperature: -1 Celsius\n"), std::string::npos);
    EXPECT_NE(run.log.find("?D3D_Device_Problems"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("[Render] Node 0 memory stats\n"), std::string::npos);
    const std::vector<std::string> dumps = qmtest::FindDumps(m_home.Dir());
    ASSERT_EQ(dumps.size(), 1u) << run.log;
    const qmtest::SDump dump = qmtest::ReadDump(dumps[0]);
    ASSERT_TRUE(dump.fValid);
    EXPECT_EQ(dump.Exception().code, uint32_t(d3d12::kErrDeviceRemoved));
}

TEST_F(DeviceFaultTest, OutOfVideoMemoryWarnsAndEndsWithFault14)
{
    const qmtest::SCrashRun run = qmtest::RunCrashChild(m_home.Dir(), nullptr, &RunOutOfVideoMemory);
    ASSERT_TRUE(run.fExited) << run.log;
    EXPECT_EQ(run.exitCode, kExitCodeCrash) << run.log;
    EXPECT_NE(run.log.find("?PCWarning_OutOfVideoMemoryCrash"), std::string::npos) << run.log;
    const std::vector<std::string> dumps = qmtest::FindDumps(m_home.Dir());
    ASSERT_EQ(dumps.size(), 1u) << run.log;
    EXPECT_EQ(qmtest::ReadDump(dumps[0]).Exception().code, kFaultOutOfVideoMemory);
}

} // namespace
