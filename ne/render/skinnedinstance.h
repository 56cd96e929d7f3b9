#pragma once

#include "ne/math/vec.h"

#include <atomic>
#include <cstdint>

class CGpuBuffer;
struct CModelSkeleton;

// One palette of a skinned instance: the CPU block of the frame (bone count x three rows of
// four floats, from the per-frame upload arena), the GPU buffer it is copied into, the model's
// rotation rows and camera-relative translation it was computed with, and the frame it was
// computed in.
struct SPaletteRecord
{
    float *pflBlock = nullptr; // null when the bone count is 0 or the arena is exhausted
    CGpuBuffer *pbuf = nullptr; // owned
    SVec4 arowRot[3] = {};
    SVec4 posRel = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t frameUpload = -1;
};

// What a skinned model gives its palette: the bones, the world rotation rows, the two parts of
// the translation, the pose buffers (one row-major 4x4 per bone) and the skeleton whose
// inverse bind matrices (row-major 3x4 per bone) take a vertex into bone space.
struct SSkinnedModel
{
    int32_t cBone = 0;
    SVec4 arowRot[3] = {g_vecXAxis, g_vecYAxis, g_vecZAxis};
    SVec4 posA = g_vecZero;
    SVec4 posB = g_vecZero;
    int32_t iPose = 0;
    const float *aflPose[2] = {nullptr, nullptr};
    const CModelSkeleton *pskel = nullptr;
};

// A sub-part of a skinned instance that the views stamp when they draw it.
struct SSkinnedPart
{
    SSkinnedPart *ppartParent = nullptr;
    int32_t frameVisible = -1;
    int32_t frameMarked = -1;
};

// A drawn skinned model instance as the palette upload sees it. Registration may run on
// several render jobs at once: the frame stamps are atomic exchanges and the ready byte is
// published with release order.
class CSkinnedInstance
{
public:
    static constexpr uint8_t kgrfEarlyQueued = 0x01;

    CSkinnedInstance() = default;
    CSkinnedInstance(const CSkinnedInstance &) = delete;
    CSkinnedInstance &operator=(const CSkinnedInstance &) = delete;
    ~CSkinnedInstance();

    SPaletteRecord *precCur = nullptr;  // owned
    SPaletteRecord *precPrev = nullptr; // owned
    std::atomic<int32_t> frameRegistered{-1};
    std::atomic<int32_t> frameDiscarded{-1};
    uint8_t grf = 0;
    std::atomic<uint8_t> fReady{0};
    SSkinnedModel *pmodel = nullptr; // not owned
};

// Fills the cBone - 1 first palette entries of pflOut: the camera-relative world transform
// (rotation rows and translation) times each bone's pose times its inverse bind, three rows of
// four floats each.
void ComputeSkinningPalette(const SSkinnedModel &model, const SVec4 arowRot[3], const SVec4 &posRel,
                            float *pflOut);
