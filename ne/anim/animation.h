#pragma once

#include "ne/core/ary.h"

#include <cstdint>

// The data record of an animation instance: the names of its blend parameters.
struct SAnimationData
{
    // The index of the parameter name, or -1 when it is absent or the list is empty.
    int FindParam(uint64_t hashName) const;

    const uint64_t *ahashParam = nullptr;
    int32_t cParam = 0;
};

// An animation instance: its data, parameter values and mirroring request. Main thread.
class CAnimation
{
public:
    explicit CAnimation(const SAnimationData *pdataNew) : pdata(pdataNew) {}
    ~CAnimation() { m_aflParam.FreeHeapBuffer(); }
    CAnimation(const CAnimation &) = delete;
    CAnimation &operator=(const CAnimation &) = delete;

    // Copies the values when their count is the instance's parameter count; else nothing.
    void SetParams(int cValue, const float *aflValue);
    void SetMirror(bool fMirror) { m_fMirrorRequested = fMirror; }

    const SAnimationData *pdata;
    CAry<float> m_aflParam{MEMK_Ary}; // one value per parameter of the data
    bool m_fMirrorRequested = false;
};
