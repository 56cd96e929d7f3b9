#include "ne/input/stickheading.h"

#include "ne/camera/view.h"
#include "ne/input/stick.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/world/po.h"
#include "ne/world/worldmgr.h"

#include <cmath>

namespace {

CXo *PXoOf(CBasic *pobj)
{
    return pobj && FClassIdIsA(pobj->ClassId(), kcidXo) ? static_cast<CXo *>(pobj) : nullptr;
}

// The camera yaw the stick is measured against: the object's view, else the main view, else
// the world's own axes (yaw 0).
float RadCameraYaw(CBasic *pobj)
{
    const CPo *ppo = PPo(pobj);
    const CView *pview = ppo ? ppo->PView() : nullptr;
    if (!pview)
        pview = g_worldmgr.m_pviewFirst;
    return pview ? pview->GetYaw() : 0.0f;
}

} // namespace

float RadFacingHeading(CBasic *pobj)
{
    const CXo *pxo = PXoOf(pobj);
    if (!pxo)
        return 0.0f;
    SXform xform;
    pxo->GetMatWorld(xform);
    return std::atan2(xform.row[0].y, xform.row[0].x);
}

float RadStickHeading(CBasic *pobj, bool fUseStick, float mag, float x, float y)
{
    if (!fUseStick || mag == 0.0f)
        return RadFacingHeading(pobj);
    // Views look along their x axis with y to the left: stick up is the camera's forward, stick
    // right its right-hand side, a quarter turn clockwise from it.
    return RadWrap(RadCameraYaw(pobj) + std::atan2(-x, y));
}
