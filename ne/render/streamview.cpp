#include "ne/render/streamview.h"

#include "ne/math/vec.h"
#include "ne/object/so.h"
#include "ne/render/globset.h"
#include "ne/render/shader.h"

SStreamViewEntry StreamViewEntryOf(const CSo &so, const SVec4 &posView)
{
    // Until the object's attachments report their own coverage, the object counts as one unit
    // of area and density at its position, drawn with its model's first material.
    const SVec4 pos = so.GetPosWorld();
    const float dx = pos.x - posView.x, dy = pos.y - posView.y, dz = pos.z - posView.z;
    SStreamViewEntry entry = {1.0f, 1.0f, dx * dx + dy * dy + dz * dz, 0};
    const CGlobSet *pinst = so.m_pModelInstance;
    const SGlobSetModel *pmodel = pinst ? pinst->m_pmodel : nullptr;
    if (pmodel && pmodel->cPart > 0 && pmodel->apart[0].pshader)
        entry.idSet = pmodel->apart[0].pshader->m_idSet;
    return entry;
}
