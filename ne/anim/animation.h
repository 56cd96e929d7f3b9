#pragma once

#include "ne/core/ary.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"

#include <cstdint>

constexpr int32_t kcidAnimation = 291;
constexpr int32_t kcidAnimationData = 1001;

// The definition of an animation object (data class 1001 and its descendants): so far the names
// of its blend parameters.
struct SAnimationData : SLoData
{
    // The index of the parameter name, or -1 when it is absent or the list is empty.
    int FindParam(uint64_t hashName) const;

    const uint64_t *ahashParam = nullptr; // not owned
    int32_t cParam = 0;
};

// An animation object (class 291 and its descendants), spawned as a child of the object it
// animates: its parameter values and mirroring request. Main thread.
class CAnimation : public CLo
{
public:
    CAnimation() = default;
    ~CAnimation() override { m_aflParam.FreeHeapBuffer(); }
    QM_CLASS_IDENTITY(kcidAnimation)
    bool FWeakRefs() const override { return true; }

    // Its definition; null before it is spawned.
    const SAnimationData *PData() const { return static_cast<const SAnimationData *>(m_pdata); }
    // Copies the values when their count is the definition's parameter count; else nothing.
    void SetParams(int cValue, const float *aflValue);
    void SetMirror(bool fMirror) { m_fMirrorRequested = fMirror; }

    CAry<float> m_aflParam{MEMK_Ary}; // one value per parameter of the definition
    bool m_fMirrorRequested = false;
};
