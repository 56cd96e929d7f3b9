#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/world/shape.h"

#include <memory>

// A straight shape along x from the origin to xEnd, with parameters 0 and 1 at its two keys.
// The shape is held so that a test can let it die while others still point at it.
struct SLineShape
{
    explicit SLineShape(float xEnd)
    {
        akey[0].pos = {0.0f, 0.0f, 0.0f, 1.0f};
        akey[1].pos = {xEnd, 0.0f, 0.0f, 1.0f};
        akey[1].time = 1.0f;
        auto *pdata = static_cast<SShapeData *>(PvCreateClassInstance(kcidShapeData, nullptr));
        pdata->m_bMode = CURVEK_Linear;
        pdata->m_ckey = 2;
        pdata->m_akey = akey;
        pshape->SetDefinition(pdata);
        pshape->RebuildCurve();
    }
    SCurveKey akey[2]{};
    std::unique_ptr<CShape> pshape = std::make_unique<CShape>();
};
