#include "extern/qvapp/Src/qvffx.h"

#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/standin/modules/modules.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace qv {
namespace {

constexpr char kszChannel[] = "QvFfx";
constexpr uint32_t kcContext = 4; // each back-end interface is made for this many contexts
constexpr int kcInterface = 3;    // upscaling, frame interpolation, optical flow
constexpr size_t kcbInterface = 256;

// The libraries, each with the line that names it when it did not load.
struct SFfxLibrary
{
    const char *pszName;
    const char *pszFailFormat;
};
constexpr SFfxLibrary kaLibrary[] = {
    {"ffx_fsr3_x64.dll", "FSR3 module error message = %s"},
    {"ffx_fsr3upscaler_x64.dll", "FSR3 upscaler module error message = %s"},
    {"ffx_frameinterpolation_x64.dll", "Frame interpolation module error message = %s"},
    {"ffx_opticalflow_x64.dll", "Optical flow module error message = %s"},
    {"ffx_backend_dx12_x64.dll", "Backend module error message = %s"},
};
constexpr int kiBackend = 4;
constexpr char kszModuleNotFound[] = "The specified module could not be found.";

// The back end's entry points as this layer calls them.
using PfnGetScratchSize = size_t (*)(uint32_t cContext);
using PfnGetDevice = void *(*)(void *pvD3D12Device);
using PfnGetInterface = int32_t (*)(void *pvInterfaceOut, void *pvDevice, void *pvScratch, size_t cbScratch,
                                    uint32_t cContext);

class QvFfxImpl final : public IQvFfx
{
public:
    void Init(bool fDebugDraw) override
    {
        if (m_fInitialised)
            return;
        m_fInitialised = true;
        m_fDebugDraw = fDebugDraw;
        modules::HModule ahmod[std::size(kaLibrary)] = {};
        bool fAll = true;
        for (size_t i = 0; i < std::size(kaLibrary); ++i) {
            ahmod[i] = modules::Load(modules::ProgramFolder() + kaLibrary[i].pszName);
            fAll = fAll && ahmod[i];
        }
        if (fAll)
            CreateInterfaces(ahmod[kiBackend]);
        else
            LogChannel(kszChannel, "Something went wrong while trying to load the DLL's");
        // The libraries the program imports stay loaded through its imports; the handles taken
        // here are given back.
        for (size_t i = 0; i < std::size(kaLibrary); ++i) {
            if (ahmod[i])
                modules::Free(ahmod[i]);
            else
                LogChannel(kszChannel, kaLibrary[i].pszFailFormat, kszModuleNotFound);
        }
    }

    bool FInterfacesReady() override { return m_fInterfacesReady; }

    bool FIsFrameGenAvailable() override
    {
        IQvSteam *psteam = GetSteam();
        return m_fInterfacesReady && !(psteam && psteam->FIsSteamDeck());
    }

private:
    void CreateInterfaces(modules::HModule hmodBackend)
    {
        const auto pfnScratch =
            reinterpret_cast<PfnGetScratchSize>(modules::GetProc(hmodBackend, "ffxGetScratchMemorySizeDX12"));
        const auto pfnDevice = reinterpret_cast<PfnGetDevice>(modules::GetProc(hmodBackend, "ffxGetDeviceDX12"));
        const auto pfnInterface =
            reinterpret_cast<PfnGetInterface>(modules::GetProc(hmodBackend, "ffxGetInterfaceDX12"));
        IQvD3D *pd3d = GetD3D();
        int32_t code = -1;
        if (pfnScratch && pfnDevice && pfnInterface) {
            void *pvDevice = pfnDevice(pd3d ? static_cast<void *>(pd3d->PD3D12Device()) : nullptr);
            code = 0;
            for (int i = 0; i < kcInterface; ++i) {
                m_acbScratch[i] = pfnScratch(kcContext);
                m_apbScratch[i] = std::make_unique<uint8_t[]>(m_acbScratch[i]); // zeroed
                code |= pfnInterface(m_aabInterface[i], pvDevice, m_apbScratch[i].get(), m_acbScratch[i], kcContext);
            }
        }
        if (code != 0) {
            LogChannel(kszChannel, "FFX init failed, code = %d", code);
            for (auto &pb : m_apbScratch)
                pb.reset();
            return;
        }
        m_fInterfacesReady = true;
    }

    bool m_fInitialised = false;
    bool m_fInterfacesReady = false;
    bool m_fDebugDraw = false; // "-fsrDebugDraw"
    std::unique_ptr<uint8_t[]> m_apbScratch[kcInterface];
    size_t m_acbScratch[kcInterface] = {};
    alignas(16) uint8_t m_aabInterface[kcInterface][kcbInterface] = {};
};

} // namespace

IQvFfx *NewFfx()
{
    return new QvFfxImpl;
}

} // namespace qv
