#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CSo;
struct CModelSkeleton;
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

constexpr int kanimstepDone = 2; // Step's answer once the pose is complete

// An object's animation set: so far its binding to a solid object and its skeleton, its
// activity, its step and its parameter requests. Main thread.
class CAnimSet
{
public:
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

    // Appends a request; its id comes from one counter shared by all sets (the first is 1).
    int32_t AddRequestWithArg(int32_t kind, uint64_t value, int32_t tickStart, int32_t tickEnd);

    CAry<SAnimRequest> m_arequest{MEMK_Ary};
    uint32_t m_grfActivity = 0;
    const CModelSkeleton *m_pskel = nullptr;
    CSo *m_pso = nullptr;
    void *m_pcloth = nullptr; // the cloth record, when the skeleton has cloth
    bool m_fActive = false;
    bool m_fSolveLevel = false;
};

// How a (kind, 64-bit value) pair is read: kinds 4, 5, 25 and 28 give 1; kind 16 gives 2 or 0
// for listed action names and 3 otherwise; every other kind gives 3.
int ClassifyVarkByName(int32_t kind, uint64_t value);
