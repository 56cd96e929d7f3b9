#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvrenderthread.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/standin/window/window.h"

#include <cstring>
#include <pthread.h>

// The application object's two threads: the message thread that owns the game window, and the
// internal render thread that runs swap-chain work one command at a time.
namespace qv {
namespace {

constexpr char kszChannel[] = "QvApp";
constexpr char kszMessageThread[] = "MessageThread";
constexpr char kszRenderThread[] = "QvInternalRenderThread";
constexpr int32_t kPriorityTimeCritical = 15;

void Log(const char *pszText)
{
    LogChannel(kszChannel, "%s", pszText);
}

// Lives in CreateGameWindow's frame until the start event is set.
struct SMessageThreadStart
{
    QvEvent *pevStart;
    QvEvent *pevExited;
    wnd::SWnd *parent;
    uint64_t modeFlags;
};

int MessageThreadProc(void *pv)
{
    const SMessageThreadStart start = *static_cast<const SMessageThreadStart *>(pv);
    IQvGameWindow *pwindow = GetGameWindow();
    if (pwindow)
        pwindow->CreateGameWindow({start.pevStart, start.parent, start.modeFlags});
    start.pevStart->Set();
    wnd::SMsg msg;
    while (wnd::GetMessage(&msg) > 0) {
        wnd::TranslateMessage(&msg);
        wnd::DispatchMessage(&msg);
    }
    if (pwindow)
        pwindow->OnMessageLoopEnded();
    start.pevExited->Set();
    return 0;
}

// Copied by the render thread before it answers its start.
struct SRenderThreadStart
{
    SQvRenderChannel channel;
    const SQvGraphicsConfig *pconfig;
    const SQvGraphicsConfig *prequested;
    IQvSwapChain *pswapChain;
};

bool RunRenderCommand(void *pv, int32_t command)
{
    const SRenderThreadStart &start = *static_cast<const SRenderThreadStart *>(pv);
    IQvSwapChain *pswap = start.pswapChain;
    switch (command) {
    case kRenderCmdCreateSwapChain:
        return pswap && pswap->Create(*start.pconfig);
    case kRenderCmdApplyConfig:
        return pswap && pswap->ApplyConfig(*start.prequested);
    case kRenderCmdPresent:
        return pswap && pswap->Present(start.prequested->presentRecord);
    case kRenderCmdRefreshAdapter: {
        IQvDXGI *pdxgi = GetDXGI();
        return pdxgi && pdxgi->RecreateFactory();
    }
    default:
        return false;
    }
}

// Set on the internal render thread for its whole life.
thread_local bool t_fInternalRenderThread = false;

int RenderThreadProc(void *pv)
{
    t_fInternalRenderThread = true;
    SRenderThreadStart start = *static_cast<const SRenderThreadStart *>(pv);
    start.pswapChain = GetSwapChain();
    start.channel.pevReply->Set();
    RunRenderCommandLoop(start.channel, RunRenderCommand, &start);
    return 0;
}

ksd::Platform::ThreadParams ServiceThreadParams(const char *pszName, int32_t priority)
{
    ksd::Platform::ThreadParams params{};
    params.stackSize = kcbServiceThreadStack;
    params.priority = priority;
    std::strncpy(params.name, pszName, sizeof(params.name) - 1);
    return params;
}

} // namespace

bool QvAppImpl::FOnInternalRenderThread()
{
    return t_fInternalRenderThread;
}

bool QvAppImpl::CreateGameWindow(void *pParentWindow, uint64_t modeFlags)
{
    Log("Creating window...");
    QvEvent evStart(true);
    m_pevWindowThreadExited = std::make_unique<QvEvent>(true);
    SMessageThreadStart start = {&evStart, m_pevWindowThreadExited.get(),
                                 static_cast<wnd::SWnd *>(pParentWindow), modeFlags};
    const ksd::Platform::ThreadParams params = ServiceThreadParams(kszMessageThread, 0);
    if (ksd::Platform::ThreadCreate(&m_threadWindow, &params, MessageThreadProc, &start) != 0) {
        Log("Failed to start the message thread.");
        m_pevWindowThreadExited.reset();
        return false;
    }
    evStart.Wait();
    Log("Window created.");
    Log("Initializing swapchain...");

    m_pevDisplayBegin = std::make_unique<QvEvent>(false);
    m_pevDisplayRenderDone = std::make_unique<QvEvent>(false);
    m_pevDisplayMainDone = std::make_unique<QvEvent>(false);

    m_fSwapChainReady = SendRenderCommand(kRenderCmdCreateSwapChain);
    if (!m_fSwapChainReady) {
        StopWindowThread();
        Log("Swapchain creation through thread command failed");
        return false;
    }
    Log("Swapchain initialized");
    Log("Initializing renderer...");
    if (m_pengine) {
        // Under Direct3D 12 the engine builds its own backend and gets a pointer to null.
        IQvD3D *pd3d = GetD3D();
        void *pvDevice = pd3d && !pd3d->FIsD3D12() ? pd3d->PD3D11Device() : nullptr;
        m_pengine->OnRendererCreate(&pvDevice);
    }
    if (IQvGameState *pgameState = GetGameState())
        pgameState->Finalize();
    Log("Renderer initialized");
    SetReadyForFrames(1);
    ApplyMaxFrameLatency();
    if (IQvSettings *psettings = GetSettings())
        psettings->SetBool("FirstRun", kSectionRoot, false);
    return true;
}

void QvAppImpl::StopWindowThread()
{
    if (!m_threadWindow.hThread)
        return;
    wnd::PostThreadMessage(m_threadWindow.threadId, wnd::kWmQuit, 0, 0);
    m_pevWindowThreadExited->Wait();
    ksd::Platform::WaitThreadHandle(&m_threadWindow);
    ksd::Platform::ClearThreadHandle(&m_threadWindow);
    m_pevWindowThreadExited.reset();
}

void QvAppImpl::ReleaseWindow()
{
    // No timer period was raised on this host (see Init), so there is none to end.
    m_fTimerPeriodSet = false;
    ReleaseWindowOnly();
}

void QvAppImpl::ReleaseWindowOnly()
{
    if (IQvGameWindow *pwindow = GetGameWindow())
        pwindow->Release();
}

namespace {

SQvRenderChannel ChannelOf(QvAppImpl &app)
{
    return {app.m_pevCommand.get(), app.m_pevReply.get(), &app.m_lockCommand,
            &app.m_command,         &app.m_commandResult, &app.m_fRenderThreadRunning};
}

} // namespace

bool QvAppImpl::SendRenderCommand(int32_t command)
{
    return qv::SendRenderCommand(ChannelOf(*this), command);
}

bool QvAppImpl::PresentFrame(const void *pvPresentRecord)
{
    std::lock_guard<std::mutex> guard(m_lockCommand);
    std::memcpy(m_requestedConfig.presentRecord, pvPresentRecord, sizeof(m_requestedConfig.presentRecord));
    return SendRenderCommandLocked(ChannelOf(*this), kRenderCmdPresent);
}

void QvAppImpl::ShowFrame(bool fFlag)
{
    // The frame-interpolation service is absent, so the fade is never left to it.
    if (IQvSwapChain *pswap = GetSwapChain())
        pswap->BeginFrame(fFlag, false);
}

void QvAppImpl::StartInternalRenderThread()
{
    {
        std::lock_guard<std::mutex> guard(m_lockCommand);
        if (m_fRenderThreadRunning)
            return;
        m_pevCommand = std::make_unique<QvEvent>(false);
        m_pevReply = std::make_unique<QvEvent>(false);
    }
    SRenderThreadStart start = {ChannelOf(*this), &m_config, &m_requestedConfig, nullptr};
    const ksd::Platform::ThreadParams params = ServiceThreadParams(kszRenderThread, kPriorityTimeCritical);
    if (ksd::Platform::ThreadCreate(&m_threadRender, &params, RenderThreadProc, &start) != 0) {
        Log("Failed to start the internal render thread.");
        return;
    }
    m_pevReply->Wait(); // the thread has its copy of the start record
    std::lock_guard<std::mutex> guard(m_lockCommand);
    m_fRenderThreadRunning = true;
}

void QvAppImpl::StopInternalRenderThread()
{
    {
        std::lock_guard<std::mutex> guard(m_lockCommand);
        if (!m_fRenderThreadRunning)
            return;
    }
    SendRenderCommand(kRenderCmdQuit);
    const bool fEnded = m_pevReply->WaitAbandoned(kmsRenderThreadEnd);
    std::lock_guard<std::mutex> guard(m_lockCommand);
    m_fRenderThreadRunning = false;
    if (fEnded) {
        ksd::Platform::WaitThreadHandle(&m_threadRender);
        m_pevCommand.reset();
        m_pevReply.reset();
    } else {
        // A thread stuck in a command still uses its events; they stay with it.
        Log("The internal render thread did not end in time.");
        pthread_detach(pthread_t(m_threadRender.hThread));
        (void)m_pevCommand.release();
        (void)m_pevReply.release();
    }
    ksd::Platform::ClearThreadHandle(&m_threadRender);
}

void QvAppImpl::ApplyMaxFrameLatency()
{
    // Only a Direct3D 11 device takes a frame-latency limit; this host has none.
}

} // namespace qv
