#include "extern/qvapp/Src/qvreflex.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstreamline.h"
#include "extern/standin/modules/modules.h"

#include <cstring>

namespace qv {
namespace {

constexpr char kszChannelReflex[] = "Reflex";
constexpr char kszChannelService[] = "QvReflex";
constexpr int kStreamlineOk = 0;
constexpr uint32_t kStreamlineFeatureReflex = 3;
constexpr uint32_t kStreamlineFeaturePcLatency = 4;
constexpr uint32_t kStreamlineFeatureFrameGen = 1000;
constexpr uint32_t kReflexModeLowLatency = 2; // "ReflexMode" from which the frame sleeps

// Both spellings are accepted, as typed and all lower case.
constexpr const char *kaszUnlockSwitch[] = {"-unlockReflexOptions", "-unlockreflexoptions"};
constexpr const char *kaszKeepFrameGenSwitch[] = {"-disallowDLSSGOffInMenu", "-disallowdlssgoffinmenu"};

const char *PszFindSwitch(const char *pszText, const char *const (&apszSwitch)[2])
{
    for (const char *pszSwitch : apszSwitch) {
        if (const char *psz = std::strstr(pszText, pszSwitch))
            return psz;
    }
    return nullptr;
}

// Only the direct path exists so far: the frame-generation interposer's feature queries and the
// NVIDIA driver service are not part of this build, so no driver interface answers and every
// feature stays unsupported.
class QvReflexImpl final : public IQvReflex
{
public:
    void Init() override
    {
        IQvApp *papp = GetApp();
        if (const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr)
            ApplyConfig(*pconfig);
    }

    const char *ParseCommandLine(const char *pszCommandLine) override
    {
        if (!pszCommandLine)
            return nullptr;
        if (PszFindSwitch(pszCommandLine, kaszUnlockSwitch))
            m_fOptionsUnlocked = true;
        const char *pszKeep = PszFindSwitch(pszCommandLine, kaszKeepFrameGenSwitch);
        if (pszKeep)
            m_fFrameGenOffInMenus = false;
        return pszKeep;
    }

    void ApplyConfig(const SQvGraphicsConfig &config) override
    {
        DetectSupport(config.Monitor);
        if (m_fReflexSupported) {
            m_fLowLatency = config.ReflexMode >= kReflexModeLowLatency;
        } else if (!m_fMarkersSupported) {
            LogChannel(kszChannelReflex, "Not supported.");
            m_fLowLatency = false;
            m_fMarkersOn = false;
            return;
        } else {
            m_fLowLatency = false;
        }
        m_fMarkersOn = m_fMarkersSupported && config.ReflexMode > 0;
    }

    // Markers go only to a driver interface that reported them; none is loaded, so markers
    // stay off and there is nothing to send. The frame's token is taken all the same.
    void SetMarker(uint32_t, uint32_t frameId) override
    {
        if (!m_apvToken[frameId % kcToken])
            AcquireFrameToken(frameId);
    }

    // The frame waits only on a driver interface that paces it; none is loaded, so low latency
    // stays off and the frame goes on at once.
    void Sleep() override {}

    // Frame tokens come from the frame-generation interposer; without it there is none to take.
    void SetFrameId(uint32_t frameId) override
    {
        m_frameId = frameId;
        AcquireFrameToken(frameId);
    }

    void DetectSupport(uint32_t monitor) override
    {
        m_fReflexSupported = false;
        m_fMarkersSupported = false;
        // Through the interposer when it is loaded; the direct path needs the driver's latency
        // interface, which no service provides here.
        const int result = StreamlineFeatureSupport(kStreamlineFeatureReflex, monitor);
        if (result == kStreamlineNotLoaded)
            return;
        LogChannel(kszChannelService, "Reflex support result:%s", PszStreamlineResult(result));
        m_fReflexSupported = result == kStreamlineOk;
        m_fMarkersSupported = StreamlineFeatureSupport(kStreamlineFeaturePcLatency, monitor) == kStreamlineOk;
    }

    bool FIsReflexSupported() override { return m_fReflexSupported; }
    bool FIsMarkerSupported() override { return m_fMarkersSupported; }

    // Only the interposer offers frame generation; the direct path never does.
    void DetectFrameGenSupport(uint32_t monitor) override
    {
        const int result = StreamlineFeatureSupport(kStreamlineFeatureFrameGen, monitor);
        m_fFrameGenSupported = result == kStreamlineOk;
        if (result != kStreamlineNotLoaded)
            LogChannel(kszChannelService, "DLSSG support result:%s", PszStreamlineResult(result));
    }
    bool FIsFrameGenSupported() override { return m_fFrameGenSupported; }

    uint32_t SetOptions(uint32_t, bool fInMenu) override
    {
        if (!m_fFrameGenSupported)
            return 0;
        IQvApp *papp = GetApp();
        const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
        m_frameGenMode = FrameGenModeForFrame(pconfig ? pconfig->FrameGen : 0, m_fLowLatency, fInMenu,
                                              m_fFrameGenOffInMenus);
        return m_frameGenMode;
    }

    // Frame ids wrap as unsigned 32-bit values.
    void *PPreviousFrameToken() override { return m_apvToken[(m_frameId - 1u) % kcToken]; }
    void *PRenderFrameToken() override
    {
        IQvApp *papp = GetApp();
        const uint32_t dFrame = papp && papp->FRenderHandOver() ? 1u : 2u;
        return m_apvToken[(m_frameId - dFrame) % kcToken];
    }

    uint32_t FrameId() override { return m_frameId; }
    uint32_t FrameGenMode() override { return m_frameGenMode; }
    bool FLowLatencyOn() override { return m_fLowLatency; }
    bool FMarkersOn() override { return m_fMarkersOn; }
    bool FOptionsUnlocked() override { return m_fOptionsUnlocked; }
    bool FFrameGenOffInMenus() override { return m_fFrameGenOffInMenus; }

private:
    static constexpr uint32_t kcToken = 3; // frame id n uses entry n % 3

    // A new token of the interposer for the frame into its entry of the ring.
    void AcquireFrameToken(uint32_t frameId)
    {
        IQvApp *papp = GetApp();
        auto hmod = static_cast<modules::HModule>(papp ? papp->PStreamlineModule() : nullptr);
        const auto pfn =
            reinterpret_cast<PfnStreamlineGetNewFrameToken>(modules::GetProc(hmod, "slGetNewFrameToken"));
        if (!pfn)
            return;
        const int result = pfn(&m_apvToken[frameId % kcToken], &frameId);
        if (result != kStreamlineOk)
            LogChannel(kszChannelService, "Failed to acquire SL frame token. Error: %s", PszStreamlineResult(result));
    }

    void *m_apvToken[kcToken] = {};
    bool m_fLowLatency = false; // the frame sleeps: Reflex supported and "ReflexMode" >= 2
    bool m_fMarkersOn = false;  // markers supported and "ReflexMode" > 0
    bool m_fReflexSupported = false;
    bool m_fMarkersSupported = false;
    bool m_fOptionsUnlocked = false; // "-unlockReflexOptions"
    uint32_t m_frameId = 0;
    uint32_t m_frameGenMode = 0; // 0 off, 1 on; what the present path hands on
    bool m_fFrameGenSupported = false;
    bool m_fFrameGenOffInMenus = true; // cleared by "-disallowDLSSGOffInMenu"
};

} // namespace

uint32_t FrameGenModeForFrame(uint32_t frameGen, bool fLowLatency, bool fInMenu, bool fOffInMenus)
{
    if (fInMenu && fOffInMenus)
        return 0;
    return frameGen == kFrameGenDlss && fLowLatency ? 1 : 0;
}

IQvReflex *NewReflex()
{
    return new QvReflexImpl;
}

} // namespace qv
