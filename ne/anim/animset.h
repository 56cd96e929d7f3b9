#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"

#include <cstdint>
#include <vector>

class CSo;
struct CModelSkeleton;
struct SClothRecord;
struct SSpawnArgs;

// A parameter request posted on an animation set: active from start (-14400: at once) until
// end (-14400: never), in game ticks.
struct SAnimRequest
{
    int32_t id;
    int32_t kind;
    uint64_t value;
    int32_t tickStart;
    int32_t tickEnd;
};

constexpr uint32_t kfAnimSetRequests = 0x010; // activity bit kept while requests exist

// A clip an animation plays; only its identity is read outside the animation layer.
struct SAnimClip;

// An active animation window: its kind (a "WINK" value), its window index (-1 none), the clip
// that produces it (or null) and its id (a name hash).
struct SAnimWindow
{
    int32_t wink;
    int32_t iWindow;
    const SAnimClip *pclip;
    uint64_t id;
};

// A window of a kind expected from a layer's current playback, in game ticks.
struct SAnimLayerWindow
{
    int32_t wink;
    uint64_t id;
    int32_t tickStart;
    int32_t tickEnd; // -14400: unset
};

// A window placed on the animation's schedule.
struct SAnimScheduledWindow
{
    int32_t iWindow;
    int32_t wink;
    uint64_t id;
    int32_t tickStart;
    int32_t tickEnd; // -14400: unset
};

// One playing layer: the kinds of window it can produce, its clip and the windows its
// current playback will open.
struct SAnimLayer
{
    uint32_t grfWink;
    const SAnimClip *pclip;
    std::vector<SAnimLayerWindow> awindow;
};

// The bit of a window kind in a kind mask: kinds above 17 share one bit.
constexpr uint32_t BitOfWink(int32_t wink)
{
    constexpr int32_t kwinkOwnBitMax = 17;
    return wink >= 0 && wink <= kwinkOwnBitMax ? 1u << wink : 1u << (kwinkOwnBitMax + 1);
}

constexpr int kanimstepDone = 2; // Step's answer once the pose is complete

// An object's animation set: so far its binding to a solid object and its skeleton, its
// activity, its step and its parameter requests. Main thread.
class CAnimSet
{
public:
    class CClipStack; // one clip on the stack (clipstack.h)

    CAnimSet() = default;
    virtual ~CAnimSet() { m_arequest.FreeHeapBuffer(); }
    CAnimSet(const CAnimSet &) = delete;
    CAnimSet &operator=(const CAnimSet &) = delete;

    virtual void Bind(const CModelSkeleton *pskel, CSo *pso, const SSpawnArgs *pargs)
    {
        (void)pargs;
        m_pskel = pskel;
        m_pso = pso;
    }
    virtual void Activate() { m_fActive = true; }
    virtual void Deactivate() { m_fActive = false; }
    // Brings the pose up to date: kanimstepDone, or a pending value when the caller must
    // call again later.
    virtual int Step() { return kanimstepDone; }
    // The object was solved, or cached its world matrix.
    virtual void OnSolved() {}
    virtual void OnCacheWorldMatrix() {}
    virtual void SetSolveLevel(bool fSolving) { m_fSolveLevel = fSolving; }

    // The motion the current pose gives the object: linear, then angular velocity.
    void GetMotion(SVec4 *pvel, SVec4 *pangvel) const
    {
        *pvel = m_velMotion;
        *pangvel = m_angvelMotion;
    }

    // Appends a request; its id comes from one counter shared by all sets (the first is 1).
    int32_t AddRequestWithArg(int32_t kind, uint64_t value, int32_t tickStart, int32_t tickEnd);

    // The layer's windows of kind wink and id (any id for -1) from its current playback.
    static void PredictLayerWindows(const SAnimLayer &layer, int32_t wink, uint64_t id,
                                    std::vector<SAnimLayerWindow> *pawindow);

    CAry<SAnimRequest> m_arequest{MEMK_Ary};
    std::vector<SAnimWindow> m_awindowActive;             // windows open now
    std::vector<SAnimLayer> m_alayer;                     // layers playing now
    std::vector<SAnimScheduledWindow> m_awindowScheduled; // windows placed ahead
    uint32_t m_grfActivity = 0;
    SVec4 m_velMotion = {0, 0, 0, 0}; // the pose's root motion; zero while no layer moves the root
    SVec4 m_angvelMotion = {0, 0, 0, 0};
    const CModelSkeleton *m_pskel = nullptr;
    CSo *m_pso = nullptr;
    SClothRecord *m_pcloth = nullptr; // the cloth record, when the skeleton has cloth
    bool m_fActive = false;
    bool m_fSolveLevel = false;
};

// How a (kind, 64-bit value) pair is read: kinds 4, 5, 25 and 28 give 1; kind 16 gives 2 or 0
// for listed action names and 3 otherwise; every other kind gives 3.
int ClassifyVarkByName(int32_t kind, uint64_t value);
