#pragma once

#include "ne/core/ary.h"
#include "ne/math/occlusiongrid.h"

#include <cstdint>

class CGlobSet;
struct SAabb;
struct SGlobSetModel;
struct SXform;

// An optional value with its presence byte.
struct SOptionalOcclusionGrid
{
    SOcclusionGrid grid;
    bool fPresent;
};

// Every drawable model instance, for the views' culling jobs. Instances join and leave on
// the main thread outside the culling jobs, which read the list at once.
class CModelInstanceList
{
public:
    CModelInstanceList() = default;
    ~CModelInstanceList() { m_apinst.FreeHeapBuffer(); }
    CModelInstanceList(const CModelInstanceList &) = delete;
    CModelInstanceList &operator=(const CModelInstanceList &) = delete;

    void Add(CGlobSet *pinst);
    // The last instance takes the removed one's place.
    void Remove(CGlobSet *pinst);

    CAry<CGlobSet *> m_apinst{MEMK_Ary};
    // Last frame's occlusion results, present while they apply to this frame.
    SOptionalOcclusionGrid m_occlusion = {};
};

extern CModelInstanceList g_modelInstanceList;

// The grid when its presence byte is set, else null.
const SOcclusionGrid *PValueIfSet(const SOptionalOcclusionGrid &holder);
// The box tests against the published grid of the model-instance list.
bool Grid2DSampleBoxGlobal(const SAabb &box, const SXform &xf);
bool Grid2DSampleWorldBox(const SAabb &boxWorld, const SXform &xf);

// The program of a kind when the model has a non-empty one lying inside its visibility data.
bool FVisProgramOfKind(const SGlobSetModel *pmodel, int kind, const uint8_t **ppb, uint32_t *pcb);
// Views 0 to 5 use programs 0 to 5, views 9 to 13 programs 6 to 10, the others program 0.
int VisProgramKindOfViewKind(int viewKind);
