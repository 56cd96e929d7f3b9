#pragma once

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/dxgi/dxgi.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/presenttarget.h"
#include "ne/gfx/queuemgr.h"
#include "tests/extern/qvapp/appfixture.h"

#include <functional>

namespace qmtest {

// The graphics path as the game runs it: the platform start-up with graphics settings stored
// beforehand, the game window with its swap chain, the engine's queue and device, and frames
// handed over and presented through the present target.
class GraphicsPathTest : public AppTest
{
protected:
    GraphicsPathTest() { dxgi::Reset(); }
    ~GraphicsPathTest() override { Stop(); }

    // Shuts the program down as it exits; a later Start runs it again on the same stored settings.
    void Stop()
    {
        g_presenttarget.Reset();
        g_queuem.Reset();
        g_device.ReleaseDevice();
        if (qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr)
            papp->Shutdown();
        qv::DestroyServices();
        dxgi::Reset();
    }

    using PfnStore = std::function<void(qv::IQvSettings *)>;

    // False when a start-up step fails.
    bool Start(const PfnStore &pfnStore = {})
    {
        if (!qv::CreateServices())
            return false;
        qv::IQvApp *papp = qv::GetApp();
        const qv::SQvStartupConfig config = StartupConfig("-nolauncher");
        papp->SetStartupConfig(config);
        papp->ReadVersionInfo(nullptr);
        if (!qv::PreInitApp(&config, &m_engine))
            return false;
        qv::IQvSettings *psettings = qv::GetSettings();
        if (pfnStore)
            pfnStore(psettings);
        psettings->SetBool("FirstRun", qv::kSectionRoot, false);
        if (!papp->Init() || !papp->CreateGameWindow(nullptr, qv::kWindowModeShow))
            return false;
        InitMainGpuQueue(&g_queuem, qv::GetD3D()->PD3D12Device());
        return g_device.Init();
    }

    // A windowed configuration of that size.
    static PfnStore Windowed(uint32_t cx, uint32_t cy, const PfnStore &pfnMore = {})
    {
        return [=](qv::IQvSettings *psettings) {
            psettings->SetBool("Fullscreen", qv::kSectionGraphics, false);
            psettings->SetUInt("WindowWidth", qv::kSectionGraphics, cx);
            psettings->SetUInt("WindowHeight", qv::kSectionGraphics, cy);
            if (pfnMore)
                pfnMore(psettings);
        };
    }

    static bool Frame() { return g_presenttarget.Present(); }

    // Fills the game image (or the second, right-eye image) with one 8-bit grey value.
    static void FillGameImage(uint8_t value, bool fSecond = false)
    {
        d3d12::CResource *pimage = fSecond ? qv::GetD3D()->PSecondImage(0) : qv::GetD3D()->PGameImage(0);
        ASSERT_NE(pimage, nullptr);
        for (uint32_t y = 0; y < pimage->Desc().height; ++y) {
            uint8_t *pb = pimage->PbData() + size_t(y) * pimage->RowPitch();
            for (uint32_t x = 0; x < pimage->Desc().width; ++x) {
                pb[4 * x] = pb[4 * x + 1] = pb[4 * x + 2] = value;
                pb[4 * x + 3] = 255;
            }
        }
    }

    // The red channel (0..255) of a pixel of the last presented back buffer; -1 without one.
    static int PresentedRed(uint32_t x, uint32_t y)
    {
        dxgi::CSwapChain *pswap = qv::GetDXGI()->PSwapChain();
        d3d12::CResource *pbuffer = pswap ? pswap->PLastPresented() : nullptr;
        if (!pbuffer)
            return -1;
        float rgba[4];
        d3d12::LoadPixel(pbuffer->Desc().format,
                         pbuffer->PbData() + size_t(y) * pbuffer->RowPitch() +
                             size_t(x) * d3d12::CbPixel(pbuffer->Desc().format),
                         rgba);
        return int(rgba[0] * 255.0f + 0.5f);
    }

    static d3d12::CDevice *PDevice() { return qv::GetD3D()->PD3D12Device(); }
};

} // namespace qmtest
