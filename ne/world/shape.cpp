#include "ne/world/shape.h"

#include "ne/math/bounds.h"
#include "ne/mission/task.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"
#include "ne/world/assaultshape.h"

#include <cmath>

extern const uint32_t g_cbCShape = sizeof(CShape);
extern const uint32_t g_cbCAssaultShape = sizeof(CAssaultShape);
extern const uint32_t g_cbCStandoffGarrison = sizeof(CStandoffGarrison);
extern const uint32_t g_cbCPointOnShape = sizeof(CPointOnShape);

namespace {

// Two consecutive keys closer than this in every axis stand at one place.
constexpr float kdKeyCoincident = 0.0001f;

} // namespace

void *PvCreateCShape(void *pvArena)
{
    return PvCreateBasic<CShape>(pvArena);
}

void DestroyCShape(void *pv)
{
    DeleteVirtualObject(pv);
}

void *PvCreateCAssaultShape(void *pvArena)
{
    return PvCreateBasic<CAssaultShape>(pvArena);
}

void DestroyCAssaultShape(void *pv)
{
    DeleteVirtualObject(pv);
}

void *PvCreateCStandoffGarrison(void *pvArena)
{
    return PvCreateBasic<CStandoffGarrison>(pvArena);
}

void DestroyCStandoffGarrison(void *pv)
{
    DeleteVirtualObject(pv);
}

QM_DEFINE_DATA_FACTORY(SShapeData, kcidShapeData)

CShape::CShape()
{
    m_curve.InitUnset();
}

CShape::~CShape()
{
    m_aryds.Free();
}

const SShapeData *CShape::PData() const
{
    return m_pdata && FClassIdIsA(m_pdata->m_cid, kcidShapeData) ? static_cast<const SShapeData *>(m_pdata)
                                                                 : nullptr;
}

void CShape::InitFromDefinition(const SSpawnArgs *pargs)
{
    CXoSolve::InitFromDefinition(pargs);
    RebuildCurve();
}

void CShape::OnAdd()
{
    CXoSolve::OnAdd();
    RebuildCurve();
}

void CShape::RebuildCurve()
{
    const SShapeData *pdata = PData();
    SCurveHeader header;
    SCurveHeader::Init(header);
    if (pdata && pdata->m_akey && pdata->m_ckey > 0) {
        header.kind = pdata->m_bMode;
        header.loop = pdata->m_bClosed;
        header.count = pdata->m_ckey;
        header.keys = pdata->m_akey;
    }
    GetMatWorld(m_xformBasis);
    m_curve.Reset();
    m_curve.SetKeys(header, m_aryds, m_xformBasis);
}

float CShape::SMax() const
{
    return m_aryds.C() > 0 ? m_aryds[m_aryds.C() - 1] : 0.0f;
}

float CShape::UMax() const
{
    return m_curve.count > 0 ? m_curve.keys[m_curve.count - 1].time : 0.0f;
}

CSpliceList *CShape::PListSAtEachKey() const
{
    return PSpliceListNew(m_aryds.C(), m_aryds.begin(), kVarkFloat, CSpliceList::kModeOwned);
}

bool CAssaultShape::FQualifies() const
{
    const SShapeData *pdata = PData();
    if (!pdata || pdata->m_bMode >= 128 || pdata->m_ckey < 2 || !pdata->m_akey)
        return false;
    for (int i = 1; i < pdata->m_ckey; ++i) {
        const SVec4 &a = pdata->m_akey[i - 1].pos;
        const SVec4 &b = pdata->m_akey[i].pos;
        const float d =
            std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
        if (!(d >= kdKeyCoincident))
            return false;
    }
    return true;
}

void CAssaultShape::GetBounds(SAabb *pbox) const
{
    m_curve.Bounds(*pbox);
}

void CAssaultShape::OnAdd()
{
    CShape::OnAdd();
    if (FQualifies())
        g_assaultshapemgr.AddShape(this);
}

void CAssaultShape::OnRemove()
{
    g_assaultshapemgr.RemoveShape(this);
    CShape::OnRemove();
}

void CStandoffGarrison::OnAdd()
{
    CShape::OnAdd();
    if (CTask *ptask = PTaskOf(PFirstTask()))
        ptask->AddGarrison(this);
}

void CStandoffGarrison::OnRemove()
{
    if (CTask *ptask = PTaskOf(PFirstTask()))
        ptask->RemoveGarrison(this);
    CShape::OnRemove();
}
