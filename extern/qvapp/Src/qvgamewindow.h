#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace wnd {
struct SWnd;
}

// The game window: the one top-level window the game is drawn in. The window procedure runs on
// the application's message thread and only records, queues and answers; everything that
// changes game state is handed to the game thread through a locked queue that Update drains once
// per frame. The window follows the graphics configuration and turns Alt+Enter, moves, resizes,
// the system-menu options entry and the stereo notification into configuration changes.
namespace qv {

struct SQvGraphicsConfig;
class IQvResourceLoader;
class IQvApp;
class IQvGameState;
class IQvGameCallbacks;
class QvEvent;

// Private window messages.
constexpr uint32_t kWmStateRefresh = 0x500;  // refresh cursor and clipping from the layers
constexpr uint32_t kWmInvalidateAll = 0x501; // invalidate the whole screen
constexpr uint32_t kWmStereoNotify = 0x502;  // the stereo driver's notification
// System-menu commands.
constexpr uint32_t kSysCmdOptions = 0x10;
constexpr uint32_t kSysCmdToggleTopmost = 0x20;
// Start-record flags.
constexpr uint64_t kWindowModeTool = 1;
constexpr uint64_t kWindowModeShow = 2;

constexpr char kszWindowClass[] = "Mirel";
constexpr int32_t kcxClientMin = 256; // smallest client area while sizing
constexpr int32_t kcyClientMin = 192;

// Built by the message thread for CreateGameWindow.
struct SQvGameWindowStart
{
    QvEvent *pStartEvent; // set by the message thread once the window exists
    wnd::SWnd *parent;
    uint64_t modeFlags; // kWindowModeTool, kWindowModeShow
};

// A window message on its way from the message thread to the game thread. The data block
// (a raw-input record, a monitor index) belongs to the entry.
struct SQvQueuedMessage
{
    wnd::SWnd *hwnd;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    std::vector<uint8_t> data;
};

class IQvGameWindow
{
public:
    virtual ~IQvGameWindow() = default;
    virtual wnd::SWnd *PWindowHandle() = 0;
    virtual wnd::SWnd *PParentWindow() = 0;
    virtual bool FIsReleased() = 0;
    // From now on Update returns false, which ends the game's main loop.
    virtual void Release() = 0;
    virtual void ParseCommandLine(const char *pszCommandLine) = 0;
    virtual void LoadSystemMenuText() = 0;
    // Message thread.
    virtual void CreateGameWindow(const SQvGameWindowStart &start) = 0;
    virtual void OnMessageLoopEnded() = 0;
    // Game thread, once per frame: drains the queue; false once released.
    virtual bool Update(float dt) = 0;
    virtual bool FHasPendingWork() = 0;
    virtual void SetWindowMode(uint64_t modeFlags) = 0;
    virtual bool ApplyGraphicsConfigChange(const SQvGraphicsConfig &configOld,
                                           const SQvGraphicsConfig &configNew) = 0;
    virtual void UpdateState(const SQvGraphicsConfig &config, bool fVisible) = 0;
    virtual bool FHasFocus() = 0;
    virtual bool FIsVisible() = 0;
    virtual void SetTitle(const char16_t *pwszTitle) = 0;
    virtual void InvalidateRects() = 0;
    virtual void PostStateRefresh() = 0;
    // The monitor service's index of the monitor the window is on; -1 when none.
    virtual int MonitorIndex() = 0;
};

// Threads: CreateGameWindow and the window procedure on the message thread; Update,
// ProcessMessage and the focus handling on the game thread. queueLock guards the queue and
// altEnterPending. The focus flags and modeFlags are written by the game thread only, topmost by
// the message thread only. The application object and the game-state service are the service
// table's unless given (tests).
class QvGameWindowImpl final : public IQvGameWindow
{
public:
    explicit QvGameWindowImpl(IQvResourceLoader *presources, IQvApp *papp = nullptr,
                              IQvGameState *pgameState = nullptr);
    ~QvGameWindowImpl() override;

    wnd::SWnd *PWindowHandle() override { return m_hwnd; }
    wnd::SWnd *PParentWindow() override;
    bool FIsReleased() override { return m_fReleased; }
    void Release() override { m_fReleased = true; }
    void ParseCommandLine(const char *) override {}
    void LoadSystemMenuText() override;
    void CreateGameWindow(const SQvGameWindowStart &start) override;
    void OnMessageLoopEnded() override;
    bool Update(float dt) override;
    bool FHasPendingWork() override;
    void SetWindowMode(uint64_t modeFlags) override;
    bool ApplyGraphicsConfigChange(const SQvGraphicsConfig &configOld,
                                   const SQvGraphicsConfig &configNew) override;
    void UpdateState(const SQvGraphicsConfig &config, bool fVisible) override;
    bool FHasFocus() override { return m_fActive && m_fNcActive && !m_fMinimized && !m_fInSizeMove; }
    bool FIsVisible() override { return m_fVisible; }
    void SetTitle(const char16_t *pwszTitle) override;
    void InvalidateRects() override;
    void PostStateRefresh() override;
    int MonitorIndex() override;

    // The window procedure's work for one message (message thread).
    intptr_t HandleMessage(wnd::SWnd *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Game thread: one drained entry.
    void ProcessMessage(const SQvQueuedMessage &entry);
    void OnFocusChanged(bool fFocused);

private:
    // What CreateGameWindow and UpdateState compute from a configuration.
    struct SPlacement
    {
        uint32_t style;
        uint32_t exStyle;
        int32_t left, top, right, bottom;
        uint32_t showCmd;
        int32_t workLeft, workTop, workRight, workBottom;
    };
    SPlacement ComputePlacement(const SQvGraphicsConfig &config, bool fVisible) const;
    void Queue(wnd::SWnd *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam,
               std::vector<uint8_t> data = {});
    void OnSizing(uintptr_t edge, intptr_t lParam);
    void ProcessMoveSize(const SQvQueuedMessage &entry);
    void ProcessStereoNotify(uintptr_t wParam);
    void ShowOptionsDialog();
    IQvApp *PApp() const;
    IQvGameState *PGameState() const;
    SQvGraphicsConfig ConfigInForce() const;

    IQvResourceLoader *m_presources; // icons load through it once it exists
    IQvApp *m_papp;
    IQvGameState *m_pgameState;
    wnd::SWnd *m_hwnd = nullptr;
    // Written by the game thread; the window procedure reads them for FHasFocus.
    std::atomic<bool> m_fActive{false};
    std::atomic<bool> m_fNcActive{false};
    std::atomic<bool> m_fMinimized{false};
    std::atomic<bool> m_fInSizeMove{false};
    bool m_fVisible = true;
    std::atomic<bool> m_fTopmost{false}; // written by the message thread
    std::u16string m_title;
    std::u16string m_menuText;
    uint64_t m_modeFlags = 0;
    std::atomic<bool> m_fReleased{false};
    bool m_fAltEnterPending = false;       // guarded by m_queueLock
    std::vector<SQvQueuedMessage> m_queue; // guarded by m_queueLock
    std::mutex m_queueLock;
    IQvGameCallbacks *m_pengine = nullptr; // taken at creation
    bool m_fSavedExclusive = false;
    uint32_t m_savedStereoMode = 0;
    bool m_fSavedHdr = false;
};

IQvGameWindow *NewGameWindow(IQvResourceLoader *presources);

} // namespace qv
