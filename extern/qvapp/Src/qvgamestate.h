#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace wnd {
struct SWnd;
struct SCursorHandle;
} // namespace wnd

// Game-state layers: named layers with priorities that parts of the game push while they need a
// behaviour (a menu, captured text input, a native dialog) and pop afterwards. The active layers
// (count above zero) are combined in priority order; the highest-priority layer with an opinion
// on a setting decides the cursor, its clipping, the fade, the aspect ratio and the Steam Input
// action set.
namespace qv {

class IQvResourceLoader;
class IQvApp;
class IQvGameWindow;

constexpr int kcchLayerName = 128; // name fields, terminator included
constexpr int64_t kcLayerCountMaxDefault = 1024;

// Opinions of a layer; 0 is "no opinion" for every mode.
enum QvCursorMode : int32_t
{
    kCursorNoOpinion = 0,
    kCursorShown = 1,
    kCursorHidden = 2,
};
enum QvClipMode : int32_t
{
    kClipNoOpinion = 0,
    kClipClipped = 1,
    kClipFree = 2,
};
enum QvFadeMode : int32_t
{
    kFadeNoOpinion = 0,
    kFadeUp = 1,   // towards 1
    kFadeDown = 2, // towards 0
};
enum QvAspectMode : int32_t
{
    kAspectNoOpinion = 0,
    kAspectForced = 1,
    kAspectFree = 2,
};
enum QvFlagMode : int32_t
{
    kFlagNoOpinion = 0,
    kFlagSet = 1,
    kFlagClear = 2,
};

// One registered layer; also the record that callers fill to register one.
struct QvGameStateLayer
{
    char name[kcchLayerName]; // compared exactly
    int64_t priority;         // higher wins
    int64_t count;            // nesting count; active while above 0
    int64_t minCount;         // pops never go below
    int64_t maxCount;         // pushes never go above
    char cursorName[kcchLayerName];
    wnd::SCursorHandle *cursor; // loaded from cursorName when the service is finalised
    int32_t cursorMode;         // QvCursorMode
    int32_t clipMode;           // QvClipMode
    int32_t fadeMode;           // QvFadeMode
    int32_t aspectMode;         // QvAspectMode
    float aspect;               // width / height when forced
    int32_t flagMode;           // QvFlagMode
    char actionSet[kcchLayerName];

    // Clears the record; name cut to 127 characters; counts 0, 0 and kcLayerCountMaxDefault.
    static void Init(QvGameStateLayer *player, const char *pszName, int64_t priority);
    static void SetMaxCount(QvGameStateLayer *player, int64_t cMax);
};

// What the active layers decide for a frame, walking them lowest priority first.
struct SQvLayerFrameState
{
    bool fFadeUp = true;
    bool fFlag = false;
    int32_t aspectMode = kAspectNoOpinion;
    float aspect = 0.0f;
    std::string actionSet; // empty: no opinion
};

struct SQvCursorState
{
    wnd::SCursorHandle *cursor;
    bool fShown;
    bool fClipped;
};

// The layers in the order given (priority order once finalised).
SQvLayerFrameState ResolveLayerFrameState(std::span<const QvGameStateLayer> layers);
// The cursor the active layers ask for; without a clipping opinion, exclusive fullscreen clips.
// With a forced gamepad the layers have no say.
SQvCursorState ResolveCursorState(std::span<const QvGameStateLayer> layers, wnd::SCursorHandle *cursorDefault,
                                  bool fForcedGamepad, bool fExclusiveFullscreen);

class IQvGameState
{
public:
    virtual ~IQvGameState() = default;
    virtual void RegisterBuiltinLayers() = 0;
    virtual bool FIsReady() = 0;
    virtual void Finalize() = 0;
    virtual void RegisterLayer(const QvGameStateLayer &layer) = 0;
    virtual void Update(float dt) = 0;
    // Message thread: applies the combined cursor and clipping to the window.
    virtual void ApplyCursorState(wnd::SWnd *hwnd, bool fFocused) = 0;
    virtual bool FCursorShown() = 0;
    virtual bool FCursorClipped() = 0;
    virtual wnd::SCursorHandle *PCurrentCursor() = 0;
    virtual bool FGetFlag() = 0;
    virtual float FovFactor() = 0;
    virtual QvGameStateLayer *PFindLayer(const char *pszName) = 0;
    virtual bool FHasLayer(const char *pszName) = 0;
    virtual bool FIsLayerActive(const char *pszName) = 0;
    virtual void PushLayer(const char *pszName) = 0;
    virtual void PushLayerObj(QvGameStateLayer *player) = 0;
    // The flag callers pass changes nothing.
    virtual void PopLayer(const char *pszName, bool fFlag = false) = 0;
    virtual void PopLayerObj(QvGameStateLayer *player, bool fFlag = false) = 0;
};

// Threads: registration, pushes, pops, queries and Update on the game thread; ApplyCursorState on
// the message thread, reading the layers. readyLock guards only ready and the sorting.
// The application object and the game window are the service table's unless given (tests).
class QvGameStateImpl final : public IQvGameState
{
public:
    explicit QvGameStateImpl(IQvResourceLoader *presources, IQvApp *papp = nullptr,
                             IQvGameWindow *pwindow = nullptr)
        : m_presources(presources), m_papp(papp), m_pwindow(pwindow)
    {
    }

    void RegisterBuiltinLayers() override;
    bool FIsReady() override;
    void Finalize() override;
    void RegisterLayer(const QvGameStateLayer &layer) override;
    void Update(float dt) override;
    void ApplyCursorState(wnd::SWnd *hwnd, bool fFocused) override;
    bool FCursorShown() override { return m_fCursorShown; }
    bool FCursorClipped() override { return m_fCursorClipped; }
    wnd::SCursorHandle *PCurrentCursor() override { return m_cursorCurrent; }
    bool FGetFlag() override { return m_fFlag; }
    float FovFactor() override;
    QvGameStateLayer *PFindLayer(const char *pszName) override;
    bool FHasLayer(const char *pszName) override { return PFindLayer(pszName) != nullptr; }
    bool FIsLayerActive(const char *pszName) override;
    void PushLayer(const char *pszName) override;
    void PushLayerObj(QvGameStateLayer *player) override;
    void PopLayer(const char *pszName, bool fFlag = false) override;
    void PopLayerObj(QvGameStateLayer *player, bool fFlag = false) override;

    float Fade() const { return m_fade; }
    // What the layers decided in the last Update.
    const SQvLayerFrameState &FrameState() const { return m_frameState; }

private:
    IQvApp *PApp() const;
    IQvGameWindow *PWindow() const;
    void PostStateRefresh() const;
    wnd::SCursorHandle *PLoadCursor(const char *pszName);

    IQvResourceLoader *m_presources; // the layers' cursors load through it; may be null
    IQvApp *m_papp;
    IQvGameWindow *m_pwindow;
    std::vector<QvGameStateLayer> m_layers; // registration order, priority order once ready
    bool m_fReady = false;                  // guarded by m_readyLock
    std::mutex m_readyLock;
    wnd::SCursorHandle *m_cursorDefault = nullptr;
    wnd::SCursorHandle *m_cursorCurrent = nullptr;
    bool m_fCursorShown = true;
    bool m_fCursorClipped = false;
    SQvLayerFrameState m_frameState;
    bool m_fFlag = false;
    float m_fade = 1.0f; // 0..1
    std::string m_activeActionSet; // the Steam Input action set activated last
};

IQvGameState *NewGameState(IQvResourceLoader *presources);

} // namespace qv
