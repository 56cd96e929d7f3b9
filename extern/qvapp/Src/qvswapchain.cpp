#include "extern/qvapp/Src/qvswapchain.h"

#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"

namespace qv {
namespace {

constexpr char kszChannel[] = "SwapChain";
constexpr uint32_t kcBackBuffer = 2;

// Threads: Init on the main thread; Create, ApplyConfig and Present on the render thread, one at
// a time, while the main thread waits; SetLetterboxFade on the main thread between frames.
class QvSwapChainImpl final : public IQvSwapChain
{
public:
    ~QvSwapChainImpl() override { Release(); }

    bool Init(bool fDebug) override;
    bool FIsInitialized() override { return m_fInitialized; }
    bool Create(const SQvGraphicsConfig &config) override;
    bool FIsCreated() override { return m_pswap != nullptr; }
    bool ApplyConfig(const SQvGraphicsConfig &config) override;
    bool Present(const void *pvPresentRecord) override;
    int32_t GraphicsApiKind() override;
    void SetLetterboxFade(bool fFadeIn, float, float minAspect, float maxAspect) override;

private:
    void Release();
    static void BackBufferSize(const SQvGraphicsConfig &config, uint32_t *pcx, uint32_t *pcy);

    bool m_fInitialized = false;
    bool m_fDebug = false;
    d3d12::CCommandQueue *m_pqueue = nullptr;
    d3d12::CSwapChain *m_pswap = nullptr;
    uint32_t m_syncInterval = 1;
    bool m_fLetterbox = false;
    float m_minAspect = 0.0f;
    float m_maxAspect = 0.0f;
};

void Log(const char *pszText)
{
    LogChannel(kszChannel, "%s", pszText);
}

bool QvSwapChainImpl::Init(bool fDebug)
{
    Log("Initializing...");
    m_fDebug = fDebug;
    m_fInitialized = true;
    Log("Successfully initialized.");
    return true;
}

void QvSwapChainImpl::BackBufferSize(const SQvGraphicsConfig &c, uint32_t *pcx, uint32_t *pcy)
{
    *pcx = c.WindowWidth;
    *pcy = c.WindowHeight;
    if (FIsExclusiveFullscreen(c)) {
        *pcx = c.FullscreenWidth;
        *pcy = c.FullscreenHeight;
    } else if (c.Fullscreen) {
        IQvMonitor *pmonitors = GetMonitor();
        if (const QvDisplayModeList *pmonitor = pmonitors ? pmonitors->PMonitor(c.Monitor) : nullptr) {
            *pcx = uint32_t(pmonitor->desktopRect.right - pmonitor->desktopRect.left);
            *pcy = uint32_t(pmonitor->desktopRect.bottom - pmonitor->desktopRect.top);
        }
    }
}

bool QvSwapChainImpl::Create(const SQvGraphicsConfig &config)
{
    Release();
    IQvD3D *pd3d = GetD3D();
    d3d12::CDevice *pdevice = pd3d ? pd3d->PD3D12Device() : nullptr;
    if (!pdevice) {
        Log("No device to create a swapchain on.");
        return false;
    }
    d3d12::SSwapChainDesc desc;
    BackBufferSize(config, &desc.width, &desc.height);
    desc.cBuffer = kcBackBuffer;
    if (pdevice->CreateCommandQueue(0, &m_pqueue) != d3d12::kOk ||
        pdevice->CreateSwapChain(m_pqueue, desc, &m_pswap) != d3d12::kOk) {
        Log("Failed to create the swapchain.");
        Release();
        return false;
    }
    m_syncInterval = config.VSync;
    Log("Created swapchain.");
    return true;
}

bool QvSwapChainImpl::ApplyConfig(const SQvGraphicsConfig &config)
{
    if (!m_pswap)
        return false;
    uint32_t cx, cy;
    BackBufferSize(config, &cx, &cy);
    m_syncInterval = config.VSync;
    const d3d12::SSwapChainDesc &desc = m_pswap->Desc();
    if (cx == desc.width && cy == desc.height)
        return true;
    return m_pswap->ResizeBuffers(desc.cBuffer, cx, cy) == d3d12::kOk;
}

bool QvSwapChainImpl::Present(const void *)
{
    return m_pswap && m_pswap->Present(m_syncInterval, 0) == d3d12::kOk;
}

int32_t QvSwapChainImpl::GraphicsApiKind()
{
    IQvD3D *pd3d = GetD3D();
    return pd3d && !pd3d->FIsD3D12() ? kGraphicsApiKindD3D11 : kGraphicsApiKindD3D12;
}

void QvSwapChainImpl::SetLetterboxFade(bool fFadeIn, float, float minAspect, float maxAspect)
{
    m_fLetterbox = fFadeIn;
    m_minAspect = minAspect;
    m_maxAspect = maxAspect;
}

void QvSwapChainImpl::Release()
{
    if (m_pswap)
        m_pswap->Release();
    if (m_pqueue)
        m_pqueue->Release();
    m_pswap = nullptr;
    m_pqueue = nullptr;
}

} // namespace

IQvSwapChain *NewSwapChain()
{
    return new QvSwapChainImpl;
}

} // namespace qv
