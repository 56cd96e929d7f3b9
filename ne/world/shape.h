#pragma once

#include "ne/core/ary.h"
#include "ne/math/curve.h"
#include "ne/object/so.h"
#include "ne/object/xodata.h"

#include <cstdint>

class CSpliceList;
struct SAabb;

constexpr int32_t kcidShape = 170;
constexpr int32_t kcidRoadRoute = 171;
constexpr int32_t kcidStandoffGarrison = 172;
constexpr int32_t kcidAssaultShape = 173;
constexpr int32_t kcidCliffLink = 174;
constexpr int32_t kcidHorseLane = 175;
constexpr int32_t kcidSpawnShape = 176;
constexpr int32_t kcidShapeLast = 176;
constexpr int32_t kcidShapeData = 880;
constexpr int32_t kcidPointOnShape = 605;

// The definition of a shape: the transform data and the curve over its keys (local positions,
// each key's parameter u at byte 48).
struct SShapeData : SXoSolveData
{
    uint8_t m_bMode = CURVEK_Unset; // 255 while unset; below 128 a set curve
    uint8_t m_bClosed = 0;
    int32_t m_ckey = 0;
    SCurveKey *m_akey = nullptr;
};

// A world object that carries a curve: its world-space curve over the definition's keys under
// its own root matrix, rebuilt whenever it is initialised or added. Main thread.
class CShape : public CXoSolve
{
public:
    CShape();
    ~CShape() override;
    QM_CLASS_IDENTITY(kcidShape)

    void InitFromDefinition(const SSpawnArgs *pargs) override;
    void OnAdd() override;
    virtual void RebuildCurve();

    const SShapeData *PData() const;
    // "CLOSED", "S_MAX", "U_MAX".
    bool FClosed() const { return m_curve.loop != 0; }
    float SMax() const;
    float UMax() const;
    // "S_AT_EACH_CV": a new list of the arc lengths at each key; null when the pool is out.
    CSpliceList *PListSAtEachKey() const;

    CCurve m_curve;
    CAry<float> m_aryds{MEMK_Shape}; // arc length at each key
    // The world matrix the curve sits under, taken at each rebuild; the curve points at it.
    SXform m_xformBasis = g_xformIdentity;
};

// The object as a shape; null for any other.
inline CShape *PShapeOf(CBasic *pbasic)
{
    const int32_t cid = pbasic ? pbasic->ClassId() : -1;
    return cid >= kcidShape && cid <= kcidShapeLast ? static_cast<CShape *>(pbasic) : nullptr;
}

// An assault path: given to the assault-shape manager while it is added and its curve
// qualifies.
class CAssaultShape final : public CShape
{
public:
    QM_CLASS_IDENTITY(kcidAssaultShape)
    void OnAdd() override;
    void OnRemove() override;
    // A set curve of at least two keys with no two consecutive keys at one place.
    bool FQualifies() const;
    // The curve's bounding box.
    void GetBounds(SAabb *pbox) const;
};

// A standoff garrison: while added it stands in the garrison list of the live task object its
// task slot names; without one it is a plain shape.
class CStandoffGarrison final : public CShape
{
public:
    QM_CLASS_IDENTITY(kcidStandoffGarrison)
    void OnAdd() override;
    void OnRemove() override;
};

// A point on a shape's curve as scripts see it. Counted; the shape is held weakly.
class CPointOnShape final : public CBasic
{
public:
    CPointOnShape() = default;
    ~CPointOnShape() override;
    QM_CLASS_IDENTITY(kcidPointOnShape)

    void SetShape(CShape *pshape);
    CShape *PShape() const { return m_pshape; }

    SVec4 m_pos = {0, 0, 0, 0};    // "pos"
    SVec4 m_normal = {0, 0, 0, 0}; // "normal"
    float m_s = 0.0f;              // "DISTANCE_ALONG"
    float m_u = 0.0f;              // curve parameter

private:
    CShape *m_pshape = nullptr; // weak: "Shape"
};

// The shape natives: each a new point (one reference for the caller) on the shape.
CPointOnShape *PPointFromU(CShape *pshape, float u);
CPointOnShape *PPointBegin(CShape *pshape);
CPointOnShape *PPointEnd(CShape *pshape);
CPointOnShape *PPointFromS(CShape *pshape, float s);
CPointOnShape *PPointAtDistanceFromU(CShape *pshape, float u, float d);
CPointOnShape *PPointClosestAll(CShape *pshape, const SVec4 &p);
CPointOnShape *PPointClosestFromU(CShape *pshape, const SVec4 &p, float u);
CPointOnShape *PPointClosestToLineSegmentAll(CShape *pshape, const SVec4 &a, const SVec4 &b);
CPointOnShape *PPointFurthestInSphere(CShape *pshape, const SVec4 &centre, float radius);
