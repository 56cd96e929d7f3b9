#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CSo;

constexpr int32_t kcidOutlineParams = 651;

// One key of an outline track: the value at a time in seconds.
struct SOutlineKey
{
    float m_t;
    float m_g;
};

// The outline that an object shows: colours, ranges and three keyframe tracks sampled on the
// game clock. Held by a script parameter object or embedded in monitors and markers; applied
// blocks sit in their owner's outline list. Main thread.
struct SOutlineBlock
{
    SOutlineBlock();
    // A block destroyed while applied is retracted first.
    ~SOutlineBlock();
    SOutlineBlock(const SOutlineBlock &) = delete;
    SOutlineBlock &operator=(const SOutlineBlock &) = delete;

    // Back to the defaults; the enabled flag stays.
    void Reset();

    uint32_t m_rgbaColor;
    SVec4 m_vecHeightRange;
    SVec4 m_vecLightFacingRange;
    float m_dxInflateOuter;
    float m_uOuterWidthRatio;
    float m_uOuterBrightnessRatio;
    uint32_t m_rgbaOuter;
    SVec4 m_vecInternalA;
    SVec4 m_vecInternalB;
    uint32_t m_rgbaOverlay;
    SVec4 m_vecOverlayHeightRange;
    uint8_t m_fLockDependent;
    float m_agInternal[3];
    uint8_t m_fOverlayChecksDepth;
    uint8_t m_fOverlayDrawsThroughCharacters;
    uint8_t m_fEnabled = 1;
    int32_t m_nPriority;
    CSo *m_psoOwner = nullptr;
    int32_t m_tickApplied = -14400; // -14400 while not applied
    CAry<SOutlineKey> m_arykeyBrightness;
    CAry<SOutlineKey> m_arykeyWidth;
    CAry<SOutlineKey> m_arykeyOverlayStrength;
    SOutlineBlock *m_pblockNext = nullptr;
    SOutlineBlock *m_pblockPrev = nullptr;
};

// The script's holder of one outline block, made with the defaults. Counted; main thread.
class COutlineParams final : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidOutlineParams)

    SOutlineBlock m_block;
};
