#include "extern/qvapp/Src/qvupscaler.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvffx.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstreamline.h"
#include "extern/standin/modules/modules.h"

#include <mutex>

#ifndef QM_NGX_APPLICATION_ID
#define QM_NGX_APPLICATION_ID 0 // issued by the GPU vendor; the build passes the product's
#endif

namespace qv {
namespace {

constexpr char kszChannel[] = "QvUpscaler";

constexpr char kszDlssLibrary[] = "nvngx_dlss.dll";
constexpr char kszXessLibrary[] = "libxess.dll";
constexpr uint32_t kStreamlineFeatureDlss = 0;
constexpr int32_t kStreamlineOk = 0;
constexpr uint32_t kNgxSdkVersion = 0x15;
constexpr uint32_t kNgxFeatureSuperSampling = 1;
constexpr uint32_t kNgxSuccess = 1;
constexpr uint32_t kNgxFailMask = 0xFFF00000;
constexpr uint32_t kNgxFailBits = 0xBAD00000;
constexpr wchar_t kwszDataPath[] = L"./";

// The vendor runtimes' entry points as this layer calls them.
using PfnNgxInit = uint32_t (*)(uint64_t appId, const wchar_t *pwszDataPath, void *pvDevice, uint32_t sdkVersion);
using PfnNgxFeatureRequirements = uint32_t (*)(uint32_t feature, uint64_t appId, const wchar_t *pwszDataPath,
                                               const SQvStreamlineAdapterInfo *padapter, uint32_t sdkVersion,
                                               uint32_t *pSupportResult);
using PfnNgxCapabilityParameters = uint32_t (*)(void **ppvParameters);
using PfnNgxShutdown = uint32_t (*)(void *pvDevice);
using PfnXessCreateContext = int32_t (*)(void *pvDevice, void **ppvContext);

bool FNgxFailed(uint32_t result)
{
    return (result & kNgxFailMask) == kNgxFailBits;
}

template <class Pfn> Pfn PfnOf(modules::HModule hmod, const char *pszName)
{
    return reinterpret_cast<Pfn>(modules::GetProc(hmod, pszName));
}

class QvUpscalerImpl final : public IQvUpscaler
{
public:
    void Init() override
    {
        IQvDXGI *pdxgi = GetDXGI();
        if (pdxgi && pdxgi->VendorClass() == kVendorClassNvidia) {
            std::lock_guard<std::mutex> guard(m_lock);
            ProbeDlss();
        }
        ProbeXess();
        IQvFfx *pffx = GetFfx();
        m_afSupported[kUpscaleFsr] = pffx && pffx->FInterfacesReady();
    }

    bool FIsSupported(int32_t method) override { return method >= 0 && method < kcUpscaleMethod && m_afSupported[method]; }

private:
    static uint32_t ConfiguredMonitor()
    {
        IQvApp *papp = GetApp();
        const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
        return pconfig ? pconfig->Monitor : 0;
    }

    static void *PvDevice()
    {
        IQvD3D *pd3d = GetD3D();
        return pd3d ? static_cast<void *>(pd3d->PD3D12Device()) : nullptr;
    }

    void ProbeDlss()
    {
        if (const int result = StreamlineFeatureSupport(kStreamlineFeatureDlss, ConfiguredMonitor());
            result != kStreamlineNotLoaded) {
            m_afSupported[kUpscaleDlss] = result == kStreamlineOk;
            LogChannel(kszChannel, "SL DLSS support: %s", PszStreamlineResult(result));
            return;
        }
        modules::HModule hmod = modules::Load(modules::ProgramFolder() + kszDlssLibrary);
        if (!hmod) {
            LogChannel(kszChannel, "DLSS dll missing");
            return;
        }
        void *pvDevice = PvDevice();
        const auto pfnInit = PfnOf<PfnNgxInit>(hmod, "NVSDK_NGX_D3D12_Init");
        const uint32_t init =
            pfnInit ? pfnInit(QM_NGX_APPLICATION_ID, kwszDataPath, pvDevice, kNgxSdkVersion) : kNgxFailBits;
        if (FNgxFailed(init)) {
            LogChannel(kszChannel, "DLSS init, code = 0x%08x, info: %ls", init, L"");
            modules::Free(hmod);
            return;
        }
        IQvMonitor *pmonitor = GetMonitor();
        const SQvStreamlineAdapterInfo adapter =
            pmonitor ? pmonitor->AdapterInfoOfMonitor(ConfiguredMonitor()) : SQvStreamlineAdapterInfo{};
        const auto pfnReq = PfnOf<PfnNgxFeatureRequirements>(hmod, "NVSDK_NGX_D3D12_GetFeatureRequirements");
        uint32_t supportResult = 1;
        uint32_t last = pfnReq ? pfnReq(kNgxFeatureSuperSampling, QM_NGX_APPLICATION_ID, kwszDataPath, &adapter,
                                        kNgxSdkVersion, &supportResult)
                               : kNgxFailBits;
        LogChannel(kszChannel, "DLSS get feature requirements, code = 0x%08x, info: %ls", last, L"");
        LogChannel(kszChannel, "DLSS get feature requirements, support result = %u", supportResult);
        if (!FNgxFailed(last)) {
            const auto pfnParams = PfnOf<PfnNgxCapabilityParameters>(hmod, "NVSDK_NGX_D3D12_GetCapabilityParameters");
            last = pfnParams ? pfnParams(&m_pvNgxParameters) : kNgxFailBits;
            if (FNgxFailed(last))
                LogChannel(kszChannel, "DLSS get parameters failed, code = 0x%08x, info: %ls", last, L"");
        }
        m_afSupported[kUpscaleDlss] = last == kNgxSuccess && supportResult == 0;
        if (!m_afSupported[kUpscaleDlss]) {
            if (const auto pfnShutdown = PfnOf<PfnNgxShutdown>(hmod, "NVSDK_NGX_D3D12_Shutdown1"))
                pfnShutdown(pvDevice);
            m_pvNgxParameters = nullptr;
        }
        modules::Free(hmod);
    }

    void ProbeXess()
    {
        modules::HModule hmod = modules::Load(modules::ProgramFolder() + kszXessLibrary);
        if (!hmod)
            return;
        const auto pfn = PfnOf<PfnXessCreateContext>(hmod, "xessD3D12CreateContext");
        const int32_t code = pfn ? pfn(PvDevice(), &m_pvXessContext) : -1;
        LogChannel(kszChannel, "XeSS init, code = %d", code);
        m_afSupported[kUpscaleXess] = code == 0;
        modules::Free(hmod);
    }

    bool m_afSupported[kcUpscaleMethod] = {true, false, false, false};
    void *m_pvNgxParameters = nullptr;
    void *m_pvXessContext = nullptr;
    std::mutex m_lock; // guards every NGX and Streamline DLSS call
};

} // namespace

int32_t UpscalerOfAAMode(int32_t aa)
{
    switch (aa) {
    case kAaDlaa:
        return kUpscaleDlss;
    case kAaFsr:
        return kUpscaleFsr;
    case kAaXess:
        return kUpscaleXess;
    default:
        return 0;
    }
}

IQvUpscaler *NewUpscaler()
{
    return new QvUpscalerImpl;
}

} // namespace qv
