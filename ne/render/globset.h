#pragma once

#include <cstdint>

struct SXform;

// Bits of a model instance's first flags byte.
constexpr uint8_t kfGlobSetSkip = 0x01;       // left out of views that skip such instances
constexpr uint8_t kfGlobSetAdmitOnly = 0x02;  // processed only by views that admit them
constexpr uint8_t kfGlobSetRenderable = 0x04; // required for any view
// Bits of the second flags byte.
constexpr uint8_t kfGlobSetComputeNear = 0x04;
constexpr uint8_t kfGlobSetLodWeights2 = 0x20; // the view's second LOD weight vector
// Bits of the third flags byte.
constexpr uint8_t kfGlobSetNoCrossFade = 0x02;
constexpr uint8_t kfGlobSetLodWeightsFlat = 0x04; // 0.05 on every axis

constexpr int kcVisProgramKind = 11;

// One visibility program of a model: a run of nodes in the model's visibility data, for one
// kind of view. The ranges its nodes name lie elsewhere in the same data.
struct SVisProgram
{
    uint32_t ib; // start within the model's visibility data
    uint32_t cb; // 0: none
};

// What a model gives its instances: their transforms and a visibility program per kind.
struct SGlobSetModel
{
    const SXform *axform;
    int32_t cXform;
    const uint8_t *pbVis; // all programs and their ranges
    uint32_t cbVis;
    SVisProgram aprog[kcVisProgramKind];
};

// A drawable model instance held by a world object: what culling reads of it. The flags and
// the model belong to the main thread; the fade slots are written only by the main view's
// culling, one instance by one job.
class CGlobSet
{
public:
    uint8_t m_bFlags = 0;
    uint8_t m_bFlags2 = 0;
    uint8_t m_bFlags3 = 0;
    uint8_t m_bFadeInitial = 0;
    bool m_fHidden = false; // drawn by no view
    int32_t m_iXform = 0;   // the model's transform this instance is placed by
    const SGlobSetModel *m_pmodel = nullptr;
    uint32_t *m_aFadeSlot = nullptr; // low 24 bits: frame stamp; high byte: level 0 shown .. 126 hidden
    int32_t m_cFadeSlot = 0;
    const uint16_t *m_aLodOverride = nullptr;
    int32_t m_cLodOverride = 0;
    int32_t m_iList = -1; // index in the model-instance list, -1 when not listed
};
