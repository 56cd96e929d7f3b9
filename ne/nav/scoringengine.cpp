#include "ne/nav/scoringengine.h"

#include "ne/aicombat/awarecellset.h"
#include "ne/aicombat/heatmap.h"
#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/core/slotheap.h"
#include "ne/environ/terrain.h"
#include "ne/math/bounds.h"
#include "ne/math/closest.h"
#include "ne/math/scalar.h"
#include "ne/nav/scoringfunctionset.h"
#include "ne/nav/slotheaps.h"
#include "ne/nav/systemicbinding.h"
#include "ne/object/so.h"
#include "ne/object/volume.h"
#include "ne/script/splicelist.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

extern const uint32_t g_cbCScoringEngine = sizeof(CScoringEngine);
// Engines come from slots of this size; a larger engine could never be made.
static_assert(sizeof(CScoringEngine) <= 560);

namespace {

constexpr int32_t kcidHero = 15;
constexpr int32_t kcidCharacterFirst = 14;
constexpr int32_t kcidCharacterLast = 17;
constexpr int32_t kgrfRuleSection = 0xb00; // rules that need section handles
constexpr int32_t kgrfRuleSight = 0xc0000;
constexpr float kradiusSlotExclusion = 140.0f;
constexpr float kmagnitudeSmall = 0.0001f;
constexpr float kdistCoverMin = 10.0f; // entries nearer than this in the plane give no direction
constexpr float kangleInCover = 0.7853982f;
constexpr float kheightPerceptionMin = 150.0f;
constexpr float kheightGrass = 75.0f; // a spot hides in grass whose top is this far above it

// Rule kinds each variable type can measure, by type.
constexpr int32_t s_agrfCapability[] = {0x0017, 0x003f, 0x1402, 0x0c02, 0x007f, 0x00ff,
                                         0x01ff, 0x0662, 0x2000, 0x040b, 0};

std::vector<CScoringEngine *> g_apengineActive;
bool g_fEarlyPass = false;

// The definition is a world object, held weakly; its class is known here only as an object.
CBasic **PpbasicOf(CScoringFunctionSet **ppscrfns)
{
    return reinterpret_cast<CBasic **>(ppscrfns);
}

CXo *PXoOf(CBasic *pbasic)
{
    return pbasic && FClassIdIsA(pbasic->ClassId(), kcidXo) ? static_cast<CXo *>(static_cast<CLo *>(pbasic)) : nullptr;
}

float HeadingOf(const SXform &mat)
{
    return std::atan2(mat.row[0].y, mat.row[0].x);
}

SVec4 PosOf(const SXform &mat)
{
    return WithW(mat.row[3], 1.0f);
}

float DistBox(const SVec4 &pos, const SVec4 &posMin, const SVec4 &posMax, bool fXY)
{
    const SVec4 posClamped = VecMin(VecMax(pos, posMin), posMax);
    const SVec4 d = pos - posClamped;
    return fXY ? LengthXY(d) : Length(WithW(d, 0.0f));
}

bool FBoxValid(const SVec4 &posMin, const SVec4 &posMax)
{
    return posMin.x < posMax.x && posMin.y < posMax.y && posMin.z < posMax.z;
}

bool FInsideBox(const SVec4 &pos, const SVec4 &posMin, const SVec4 &posMax)
{
    return pos.x >= posMin.x && pos.x <= posMax.x && pos.y >= posMin.y && pos.y <= posMax.y && pos.z >= posMin.z &&
           pos.z <= posMax.z;
}

// The measures keep the smallest value (or the one nearest 0) and end once it is negligible.
bool FKeepSmaller(float *pBest, float v)
{
    *pBest = std::min(*pBest, v);
    return *pBest < kmagnitudeSmall;
}

bool FKeepNearerZero(float *pBest, float v)
{
    if (std::fabs(v) < std::fabs(*pBest))
        *pBest = v;
    return std::fabs(*pBest) < kmagnitudeSmall;
}

// Numeric rules score nothing inside [min, max] and scale the excess outside it.
float NumericScore(const SScoringFunctionSetData::SRule &rule, float v)
{
    const float d = std::fabs(v - std::max(std::min(v, rule.m_max), rule.m_min));
    return d == 0.0f ? 0.0f : d * rule.m_scale + rule.m_offset;
}

} // namespace

// --- Variables -------------------------------------------------------------------------------

CScoringEngine::SVarEntry::SVarEntry(const SVarEntry &entry)
{
    *this = entry;
}

CScoringEngine::SVarEntry &CScoringEngine::SVarEntry::operator=(const SVarEntry &entry)
{
    if (this == &entry)
        return *this;
    DropObjectRef(&m_pbasic);
    TakeObjectRef(&m_pbasic, entry.m_pbasic);
    m_xform = entry.m_xform;
    m_heading = entry.m_heading;
    m_posMin = entry.m_posMin;
    m_posMax = entry.m_posMax;
    m_sphere = entry.m_sphere;
    m_hsection = entry.m_hsection;
    m_fXformGiven = entry.m_fXformGiven;
    m_heightHead = entry.m_heightHead;
    m_heightPerception = entry.m_heightPerception;
    m_posView = entry.m_posView;
    m_headingView = entry.m_headingView;
    m_radConeHalf = entry.m_radConeHalf;
    m_level = entry.m_level;
    if (m_pheatmap != entry.m_pheatmap) {
        DropObjectRef(reinterpret_cast<CBasic **>(&m_pheatmap));
        TakeObjectRef(reinterpret_cast<CBasic **>(&m_pheatmap), entry.m_pheatmap);
    }
    return *this;
}

CScoringEngine::SVarEntry::~SVarEntry()
{
    DropObjectRef(&m_pbasic);
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pheatmap));
}

void CScoringEngine::SVarEntry::InitFromObject(CBasic *pbasic)
{
    DropObjectRef(&m_pbasic);
    TakeObjectRef(&m_pbasic, pbasic);
    if (const CXo *pxo = PXoOf(pbasic))
        pxo->GetMatWorld(m_xform);
    m_heading = HeadingOf(m_xform);
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitEmpty(int32_t id)
{
    SVariable var;
    var.m_id = id;
    return var;
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitPos(int32_t id, const SVec4 &pos)
{
    return InitPosList(id, &pos, 1);
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitPosList(int32_t id, const SVec4 *apos, int cpos)
{
    SVariable var = InitEmpty(id);
    var.m_type = SCOREVARK_Pos;
    var.m_status = 0;
    for (int i = 0; i < cpos; ++i)
        var.m_aentry.emplace_back().m_xform.row[3] = WithW(apos[i], 1.0f);
    return var;
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitMat(int32_t id, const SXform &mat, float radius)
{
    SVariable var = InitEmpty(id);
    var.m_type = SCOREVARK_Mat;
    var.m_status = 0;
    var.m_radius = radius;
    SVarEntry &entry = var.m_aentry.emplace_back();
    entry.m_xform = mat;
    entry.m_heading = HeadingOf(mat);
    entry.m_fXformGiven = true;
    return var;
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitSphereList(int32_t id, const SVec4 *asphere, int csphere,
                                                                   float radius)
{
    SVariable var = InitEmpty(id);
    var.m_type = SCOREVARK_Sphere;
    var.m_status = 0;
    var.m_radius = radius;
    for (int i = 0; i < csphere; ++i) {
        SVarEntry &entry = var.m_aentry.emplace_back();
        entry.m_sphere = asphere[i];
        entry.m_xform.row[3] = WithW(asphere[i], 1.0f);
    }
    return var;
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitHeatMapList(int32_t id, CHeatMap *const *apheatmap,
                                                                    int cheatmap)
{
    SVariable var = InitEmpty(id);
    var.m_type = SCOREVARK_HeatMap;
    var.m_status = 0;
    for (int i = 0; i < cheatmap; ++i)
        TakeObjectRef(reinterpret_cast<CBasic **>(&var.m_aentry.emplace_back().m_pheatmap), apheatmap[i]);
    return var;
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitBoxList(int32_t id, const SVec4 *aposMinMax, int cbox,
                                                                float radius)
{
    SVariable var = InitEmpty(id);
    var.m_type = SCOREVARK_Box;
    var.m_status = 0;
    var.m_radius = radius;
    for (int i = 0; i < cbox; ++i) {
        SVarEntry &entry = var.m_aentry.emplace_back();
        entry.m_posMin = aposMinMax[2 * i];
        entry.m_posMax = aposMinMax[2 * i + 1];
        entry.m_xform.row[3] = WithW((entry.m_posMin + entry.m_posMax) * 0.5f, 1.0f);
    }
    return var;
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitXo(int32_t id, CBasic *pbasic, float radius)
{
    return InitXoList(id, &pbasic, 1, radius);
}

CScoringEngine::SVariable CScoringEngine::SVariable::InitXoList(int32_t id, CBasic *const *apbasic, int cbasic,
                                                               float radius)
{
    SVariable var = InitEmpty(id);
    var.m_status = 0;
    var.m_radius = radius;
    for (int i = 0; i < cbasic; ++i) {
        if (apbasic[i])
            var.m_aentry.emplace_back().InitFromObject(apbasic[i]);
    }
    var.ResolveType();
    return var;
}

void CScoringEngine::SVariable::ResolveType()
{
    if (m_aentry.empty()) {
        m_type = SCOREVARK_None;
        return;
    }
    int type = 11;
    for (const SVarEntry &entry : m_aentry) {
        const int32_t cid = entry.m_pbasic ? entry.m_pbasic->ClassId() : -1;
        if (!entry.m_pbasic)
            type = SCOREVARK_Xo;
        else if (cid == kcidHero)
            type = std::min(type, int(SCOREVARK_Hero));
        else if (cid >= kcidCharacterFirst && cid <= kcidCharacterLast)
            type = std::min(type, int(SCOREVARK_Step));
        else if (FClassIdIsA(cid, kcidVolume))
            type = SCOREVARK_Volume;
        else
            type = SCOREVARK_Xo;
    }
    m_type = int8_t(type);
}

int32_t CScoringEngine::SVariable::GrfCapability() const
{
    return m_type >= 0 && m_type <= SCOREVARK_None ? s_agrfCapability[m_type] : 0;
}

void CScoringEngine::SVariable::RefreshHeights(SVarEntry *pentry)
{
    const CXo *pxo = PXoOf(pentry->m_pbasic);
    const int32_t cid = pxo ? pxo->ClassId() : -1;
    if (cid < kcidCharacterFirst || cid > kcidCharacterLast)
        return;
    bool fFound = false;
    const SXform xformHead = static_cast<const CStep *>(pxo)->BoneTransformGet(&fFound);
    const float z = pentry->m_xform.row[3].z;
    pentry->m_heightHead = fFound ? xformHead.row[3].z - z : 0.0f;
    // Characters do not keep an awareness point yet: they perceive from the head.
    pentry->m_heightPerception = std::max(pentry->m_heightHead, kheightPerceptionMin);
}

void CScoringEngine::SVariable::RefreshView(SVarEntry *pentry)
{
    const CView *pview = pentry->m_pbasic && pentry->m_pbasic == g_pHero ? g_worldmgr.PCurrentView() : nullptr;
    if (pview) {
        SXform xformView;
        pview->GetWorldMatrix(xformView);
        pentry->m_headingView = HeadingOf(xformView);
        pentry->m_posView = pview->GetPos();
    } else {
        // Without a view (the hero skill that steers it is not kept yet) it looks where it faces.
        pentry->m_headingView = pentry->m_heading;
        pentry->m_posView = PosOf(pentry->m_xform);
    }
}

bool CScoringEngine::SVariable::HeadingAngle(const SVec4 &pos, float *pangle) const
{
    if (!(GrfCapability() & (1 << 8)) || m_aentry.empty())
        return false;
    float angleBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        const SVec4 d = pos - entry.m_posView;
        angleBest = std::min(angleBest, std::fabs(WrapAngle(std::atan2(d.y, d.x) - entry.m_headingView)));
    }
    *pangle = angleBest;
    return true;
}

bool CScoringEngine::SVariable::FRefreshEntries()
{
    if (m_status != 0 && m_status != 1)
        return false;
    const bool fSections = (m_grfKind & kgrfRuleSection) != 0;
    switch (m_type) {
    case SCOREVARK_Pos:
    case SCOREVARK_Mat:
        break;
    case SCOREVARK_Xo:
    case SCOREVARK_Step:
    case SCOREVARK_Hero:
    case SCOREVARK_Volume:
        for (SVarEntry &entry : m_aentry) {
            const CXo *pxo = PXoOf(entry.m_pbasic);
            if (!entry.m_pbasic)
                return false;
            if (pxo && !(entry.m_fXformGiven && m_type != SCOREVARK_Volume)) {
                pxo->GetMatWorld(entry.m_xform);
                entry.m_heading = HeadingOf(entry.m_xform);
            }
            if (m_type == SCOREVARK_Step || m_type == SCOREVARK_Hero)
                RefreshHeights(&entry);
            if (m_type == SCOREVARK_Hero)
                RefreshView(&entry);
        }
        break;
    case SCOREVARK_Sphere:
    case SCOREVARK_Box:
    case SCOREVARK_HeatMap:
    case SCOREVARK_Cone:
        return true;
    default:
        return false;
    }
    if (fSections) {
        for (SVarEntry &entry : m_aentry)
            entry.m_hsection = g_pathmanager.FindSectionAtPos(PosOf(entry.m_xform));
    }
    return true;
}

bool CScoringEngine::SVariable::Distance(const SVec4 &pos, bool fXY, float *pdist) const
{
    if (!(GrfCapability() & 2) || m_aentry.empty())
        return false;
    if (m_type == SCOREVARK_Cone) {
        // Cones lie in the plane: both distances are horizontal.
        *pdist = ConePointDistance(pos);
        return true;
    }
    float distBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        float dist;
        switch (m_type) {
        case SCOREVARK_Sphere: {
            const SVec4 d = pos - entry.m_sphere;
            dist = std::max((fXY ? LengthXY(d) : Length(WithW(d, 0.0f))) - (entry.m_sphere.w + m_radius), 0.0f);
            break;
        }
        case SCOREVARK_Box:
            dist = std::max(DistBox(pos, entry.m_posMin, entry.m_posMax, fXY) - m_radius, 0.0f);
            break;
        case SCOREVARK_Volume: {
            const CVolume *pvolume = static_cast<const CVolume *>(static_cast<CLo *>(entry.m_pbasic));
            if (!pvolume)
                continue;
            const SVec4 posAt = fXY ? SVec4{pos.x, pos.y, entry.m_xform.row[3].z, 1.0f} : pos;
            dist = std::max(pvolume->ProjectPoint(posAt).x - m_radius, 0.0f);
            break;
        }
        default: {
            const SVec4 d = pos - PosOf(entry.m_xform);
            dist = fXY ? LengthXY(d) : Length(WithW(d, 0.0f));
            break;
        }
        }
        if (FKeepSmaller(&distBest, dist))
            break;
    }
    *pdist = distBest;
    return true;
}

bool CScoringEngine::SVariable::DistanceZ(const SVec4 &pos, float *pdist) const
{
    if (!(GrfCapability() & 2) || m_aentry.empty() || m_type >= SCOREVARK_HeatMap)
        return false;
    float dzBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        float dz;
        switch (m_type) {
        case SCOREVARK_Sphere: {
            const float excess = entry.m_sphere.w + m_radius, d = pos.z - entry.m_sphere.z;
            dz = d > excess ? d - excess : d < -excess ? d + excess : 0.0f;
            break;
        }
        case SCOREVARK_Box:
            dz = pos.z - std::clamp(pos.z, entry.m_posMin.z, entry.m_posMax.z);
            break;
        default:
            dz = pos.z - entry.m_xform.row[3].z;
            break;
        }
        if (FKeepNearerZero(&dzBest, dz))
            break;
    }
    *pdist = dzBest;
    return true;
}

bool CScoringEngine::SVariable::FInsideBounds(const SVec4 &pos, uint8_t *pbInside) const
{
    if (!(GrfCapability() & (1 << 10)))
        return false;
    *pbInside = 0;
    for (const SVarEntry &entry : m_aentry) {
        bool fInside = false;
        switch (m_type) {
        case SCOREVARK_Sphere:
            fInside = Length(WithW(pos - entry.m_sphere, 0.0f)) <= entry.m_sphere.w + m_radius;
            break;
        case SCOREVARK_Box:
            fInside = m_radius > 0.0f ? DistBox(pos, entry.m_posMin, entry.m_posMax, false) <= m_radius
                                      : FInsideBox(pos, entry.m_posMin, entry.m_posMax);
            break;
        case SCOREVARK_Volume: {
            const CVolume *pvolume = static_cast<const CVolume *>(static_cast<CLo *>(entry.m_pbasic));
            if (pvolume)
                fInside = std::fabs(m_radius) >= kmagnitudeSmall ? pvolume->ProjectPoint(pos).x <= m_radius
                                                                 : pvolume->FContainsPoint(pos);
            break;
        }
        case SCOREVARK_Cone: {
            const SVec4 d = pos - PosOf(entry.m_xform);
            fInside = std::fabs(WrapAngle(std::atan2(d.y, d.x) - entry.m_heading)) - entry.m_radConeHalf <
                      kmagnitudeSmall;
            break;
        }
        default:
            break;
        }
        if (fInside) {
            *pbInside = 1;
            break;
        }
    }
    return true;
}

bool CScoringEngine::SVariable::FWalkable(SPoolHandle hsection) const
{
    if (!(GrfCapability() & (1 << 4)))
        return false;
    for (const SVarEntry &entry : m_aentry) {
        SPoolHandle h = entry.m_hsection;
        if (!g_pathmanager.PSectionFromHandle(h))
            h = g_pathmanager.FindSectionAtPos(PosOf(entry.m_xform));
        if (g_pathmanager.FSectionsConnected(h, hsection, 0))
            return true;
    }
    return false;
}

bool CScoringEngine::SVariable::FReachable(SPoolHandle hsection) const
{
    // Without path-finding records, reaching a section is being connected to it.
    return (GrfCapability() & 0xff) == 0xff && FWalkable(hsection);
}

bool CScoringEngine::SVariable::ClosestApproach(const SVec4 &posFrom, const SVec4 &pos, float *pdist) const
{
    // Volumes are boxes so far, and of them only spheres measure an approach.
    if (!(GrfCapability() & 2) || m_aentry.empty() || m_type == SCOREVARK_Volume)
        return false;
    if (m_type == SCOREVARK_Cone) {
        *pdist = ConeSegmentDistance(posFrom, pos);
        return true;
    }
    const auto distToSegment = [&](const SVec4 &posPoint) {
        const float t = ClosestParamPointSegment(posPoint, posFrom, pos);
        return Length(WithW(posPoint - (posFrom + (pos - posFrom) * t), 0.0f));
    };
    float distBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        float dist;
        switch (m_type) {
        case SCOREVARK_Sphere:
            dist = std::max(distToSegment(WithW(entry.m_sphere, 1.0f)) - (entry.m_sphere.w + m_radius), 0.0f);
            break;
        case SCOREVARK_Box: {
            SVec4 posClosest;
            SAabb::SegmentClosest(SAabb{entry.m_posMin, entry.m_posMax}, posFrom, pos, &posClosest, nullptr, nullptr);
            dist = std::max(DistBox(posClosest, entry.m_posMin, entry.m_posMax, false) - m_radius, 0.0f);
            break;
        }
        default:
            dist = distToSegment(PosOf(entry.m_xform));
            break;
        }
        if (FKeepSmaller(&distBest, dist))
            break;
    }
    *pdist = distBest;
    return true;
}

bool CScoringEngine::SVariable::TiltAngle(const SVec4 &pos, float *pangle) const
{
    if (!(GrfCapability() & (1 << 2)) || m_aentry.empty())
        return false;
    float angleBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        const SVec4 d = pos - PosOf(entry.m_xform);
        const float angle = WrapAngle(std::atan2(d.z, LengthXY(d)));
        if (FKeepNearerZero(&angleBest, angle))
            break;
    }
    *pangle = angleBest;
    return true;
}

bool CScoringEngine::SVariable::CoverHeadingAngle(const SVec4 &pos, float heading, float *pangle) const
{
    if (!(GrfCapability() & 1))
        return false;
    float angleBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        const SVec4 d = pos - PosOf(entry.m_xform);
        if (LengthXY(d) < kdistCoverMin)
            continue;
        const float angle = WrapAngle(std::atan2(d.y, d.x) - heading);
        if (FKeepNearerZero(&angleBest, angle))
            break;
    }
    if (angleBest == FLT_MAX)
        return false;
    *pangle = angleBest;
    return true;
}

bool CScoringEngine::SVariable::ViewHeadingAngle(const SVec4 &pos, float *pangle) const
{
    if (!(GrfCapability() & (1 << 3)) || m_aentry.empty())
        return false;
    float angleBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        const SVec4 d = pos - PosOf(entry.m_xform);
        if (LengthXY(d) < kdistCoverMin) {
            // Standing on the entry, the point is in view whatever the heading.
            angleBest = 0.0f;
            break;
        }
        const float angle = WrapAngle(std::atan2(d.y, d.x) - entry.m_heading);
        const float excess = std::fabs(angle) > entry.m_radConeHalf
                                 ? angle - std::copysign(entry.m_radConeHalf, angle)
                                 : 0.0f;
        if (FKeepNearerZero(&angleBest, excess))
            break;
    }
    *pangle = angleBest;
    return true;
}

float CScoringEngine::SVariable::ConePointDistance(const SVec4 &pos) const
{
    float distBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        const SVec4 d = WithW(pos - PosOf(entry.m_xform), 0.0f);
        const float angle = WrapAngle(std::atan2(d.y, d.x) - entry.m_heading);
        if (std::fabs(angle) <= entry.m_radConeHalf)
            return 0.0f;
        const float yawEdge = entry.m_heading + std::copysign(entry.m_radConeHalf, angle);
        const SVec4 dirEdge = {std::cos(yawEdge), std::sin(yawEdge), 0.0f, 0.0f};
        const float along = d.x * dirEdge.x + d.y * dirEdge.y;
        const float dist = along <= 0.0f ? LengthXY(d) : LengthXY(d - dirEdge * along);
        if (FKeepSmaller(&distBest, dist))
            break;
    }
    return distBest;
}

float CScoringEngine::SVariable::ConeSegmentDistance(const SVec4 &posA, const SVec4 &posB) const
{
    constexpr float kdistEdge = 1000000.0f;
    const SVec4 a = {posA.x, posA.y, 0.0f, 1.0f}, b = {posB.x, posB.y, 0.0f, 1.0f};
    float distBest = FLT_MAX;
    for (const SVarEntry &entry : m_aentry) {
        const SVec4 posApex = {entry.m_xform.row[3].x, entry.m_xform.row[3].y, 0.0f, 1.0f};
        // How far the segment lies beyond an edge, across it and away from the cone's inside
        // (negative on the inside); 0 when the segment meets the edge.
        const auto offsetBeyond = [&](float side) {
            const float yaw = entry.m_heading + side * entry.m_radConeHalf;
            const SVec4 dir = {std::cos(yaw), std::sin(yaw), 0.0f, 0.0f};
            SVec4 aparam[2];
            ClosestParamsSegmentSegment(a, b, posApex, posApex + dir * kdistEdge, aparam);
            const SVec4 d = (a + (b - a) * aparam[0].x) - (posApex + dir * (kdistEdge * aparam[1].x));
            if (LengthXY(d) < 0.01f)
                return 0.0f;
            const SVec4 dirOut = {-dir.y * side, dir.x * side, 0.0f, 0.0f};
            return d.x * dirOut.x + d.y * dirOut.y;
        };
        const float m = offsetBeyond(1.0f), n = offsetBeyond(-1.0f);
        const bool fMissed =
            std::fabs(m) >= kmagnitudeSmall && std::fabs(n) >= kmagnitudeSmall && (m >= kmagnitudeSmall || n >= kmagnitudeSmall);
        if (!fMissed)
            return 0.0f;
        if (FKeepSmaller(&distBest, m >= 0.0f ? m : n))
            break;
    }
    return distBest;
}

bool CScoringEngine::SVariable::FDirectPath(const SVec4 &pos) const
{
    for (const SVarEntry &entry : m_aentry) {
        const SVec4 posEntry = PosOf(entry.m_xform);
        SPoolHandle h = entry.m_hsection;
        if (!g_pathmanager.PSectionFromHandle(h))
            h = g_pathmanager.FindSectionAtPos(posEntry);
        const CPathManager::SRayQuery query = {&posEntry, &pos, h,
                                               uint32_t(CPathManager::GetGridConstant(entry.m_level))};
        if (g_pathmanager.FRaycastClear(query))
            return true;
    }
    return false;
}

bool CScoringEngine::SVariable::HeatAtPoint(const SVec4 &pos, float *pheat) const
{
    if (!(GrfCapability() & (1 << 13)))
        return false;
    uint8_t bMax = 0;
    for (const SVarEntry &entry : m_aentry) {
        if (entry.m_pheatmap)
            bMax = std::max(bMax, entry.m_pheatmap->GetCell(pos));
        if (bMax == 255)
            break;
    }
    *pheat = float(bMax);
    return true;
}

bool CScoringEngine::SVariable::HeatAlongLine(const SVec4 &posFrom, const SVec4 &pos, bool fSum, float *pheat) const
{
    if (!(GrfCapability() & (1 << 13)))
        return false;
    float heat = 0.0f;
    for (const SVarEntry &entry : m_aentry) {
        if (!entry.m_pheatmap)
            continue;
        if (fSum) {
            heat += float(entry.m_pheatmap->SampleSegmentSum(posFrom, pos));
        } else {
            heat = std::max(heat, float(entry.m_pheatmap->SampleSegmentMax(posFrom, pos)));
            if (heat >= 255.0f)
                break;
        }
    }
    *pheat = heat;
    return true;
}

// --- The engine ------------------------------------------------------------------------------

CScoringEngine::CScoringEngine(CScoringFunctionSet *pscrfns) : m_scoreBound(FLT_MAX)
{
    TakeObjectRef(PpbasicOf(&m_pscrfns), reinterpret_cast<CBasic *>(pscrfns));
    m_resultPrev.m_fValid = 0;
}

CScoringEngine::~CScoringEngine()
{
    ReleaseSightBatches();
    if (m_fActive)
        std::erase(g_apengineActive, this);
    ClearCandidateObjects();
    DropObjectRef(&m_pbasicPrev);
    DropObjectRef(PpbasicOf(&m_pscrfns));
}

void *CScoringEngine::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapScoringEngine.m_cbStride)
        return nullptr;
    return g_slotheapScoringEngine.PvAlloc();
}

void CScoringEngine::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapScoringEngine.Free(pv);
}

CScoringEngine *PScoringEngineNew(CScoringFunctionSet *pscrfns)
{
    return new CScoringEngine(pscrfns);
}

const SScoringFunctionSetData *CScoringEngine::PData() const
{
    return m_pscrfns ? m_pscrfns->PData() : nullptr;
}

void CScoringEngine::EnsureVariables()
{
    const SScoringFunctionSetData *pdata = PData();
    if (!m_avar.empty() || !pdata)
        return;
    for (int i = 0; i < pdata->m_cvardecl; ++i)
        m_avar.push_back(SVariable::InitEmpty(pdata->m_avardecl[i].m_id));
}

void CScoringEngine::SetVariable(const SVariable &var)
{
    EnsureVariables();
    const SScoringFunctionSetData *pdata = PData();
    const int ivar = pdata ? pdata->IndexOfVariable(var.m_id) : -1;
    if (ivar < 0 || size_t(ivar) >= m_avar.size())
        return;
    SVariable &target = m_avar[size_t(ivar)];
    target = var;
    target.m_grfKind = pdata->m_avardecl[ivar].m_grfKind;
    const bool fUsable = target.m_type != SCOREVARK_None && target.m_type != SCOREVARK_Unresolved &&
                         !target.m_aentry.empty() && target.FRefreshEntries();
    target.m_status = fUsable ? 3 : 2;
}

const CScoringEngine::SVariable *CScoringEngine::PFindUsableVariable(int32_t id) const
{
    const SScoringFunctionSetData *pdata = PData();
    const int ivar = pdata ? pdata->IndexOfVariable(id) : -1;
    if (ivar < 0 || size_t(ivar) >= m_avar.size() || m_avar[size_t(ivar)].m_status != 3)
        return nullptr;
    return &m_avar[size_t(ivar)];
}

CBasic *CScoringEngine::PCandidateObject(int32_t iSource) const
{
    return iSource >= 0 && size_t(iSource) < m_apbasicCandidate.size() ? m_apbasicCandidate[size_t(iSource)] : nullptr;
}

void CScoringEngine::ClearCandidateObjects()
{
    for (CBasic *&pbasic : m_apbasicCandidate)
        DropObjectRef(&pbasic);
    m_apbasicCandidate.clear();
}

void CScoringEngine::BeginRequest()
{
    if (!m_aresult.empty()) {
        m_resultPrev = m_aresult.front();
        m_resultPrev.m_fValid = 1;
        DropObjectRef(&m_pbasicPrev);
        TakeObjectRef(&m_pbasicPrev, PCandidateObject(m_resultPrev.m_iSource));
    }
    EnsureVariables();
    m_aresult.clear();
    const SScoringFunctionSetData *pdata = PData();
    m_scoreBound = pdata ? pdata->m_scoreFailLimit : FLT_MAX;
    m_ivarSelf = -1;
    if (pdata) {
        for (int i = 0; i < pdata->m_cvardecl && size_t(i) < m_avar.size(); ++i) {
            if (pdata->m_avardecl[i].m_id == 0 && m_avar[size_t(i)].m_status == 3) {
                m_ivarSelf = i;
                break;
            }
        }
    }
    m_acandidate.clear();
    ClearCandidateObjects();
    m_fDirty = false;
}

void CScoringEngine::BuildExclusionSpheres()
{
    m_asphereExclusion.clear();
    if (m_searchk != SPOTSEARCHK_SiteSlots)
        return;
    // Spawn points that live systemic instances hold.
    for (const CSystemicBinding *pbinding = CSystemicBinding::PFirst(); pbinding; pbinding = pbinding->m_pbindingNext) {
        const SSystemicDef *pdef = pbinding->m_pdef;
        for (int32_t iPoint : pbinding->m_aiSpawnPointUsed) {
            if (iPoint < 0 || iPoint >= pdef->m_cspawnpoint)
                continue;
            const SVec4 pos = pbinding->GetSlotWorldPos(pdef->m_aspawnpoint[iPoint]);
            const SVec4 sphere = WithW(pos, kradiusSlotExclusion);
            if (DistBox(pos, m_posBoxMin, m_posBoxMax, false) <= kradiusSlotExclusion)
                m_asphereExclusion.push_back(sphere);
        }
    }
}

void CScoringEngine::JoinActive()
{
    if (m_fActive)
        return;
    m_fActive = true;
    g_apengineActive.push_back(this);
}

void CScoringEngine::FailPreparation()
{
    SetState(kstateFailed);
}

void CScoringEngine::SetCandidatesFromPositions(const SVec4 *apos, int cpos)
{
    const bool fSections = PData() && (PData()->m_grfRuleKind & kgrfRuleSection);
    for (int i = 0; i < cpos; ++i) {
        SCandidate &candidate = m_acandidate.emplace_back();
        candidate.m_xform.row[3] = WithW(apos[i], 1.0f);
        if (fSections)
            candidate.m_hsection = g_pathmanager.FindSectionAtPos(apos[i]);
    }
}

bool CScoringEngine::FStartSearch(int cResult)
{
    m_cResultMax = cResult;
    SetState(0);
    Advance();
    return m_state != kstateFailed && m_state != kstateAborting;
}

bool CScoringEngine::RequestPositions(const SVec4 *apos, int cpos, int cResult, int32_t mode, int32_t searchk)
{
    SetState(-1);
    m_mode = mode;
    m_searchk = searchk == SPOTSEARCHK_PosIndexList ? searchk : SPOTSEARCHK_PosList;
    BeginRequest();
    if (cpos <= 0 || cResult <= 0) {
        FailPreparation();
        return false;
    }
    SetCandidatesFromPositions(apos, cpos);
    return FStartSearch(cResult);
}

bool CScoringEngine::RequestObjects(CBasic *const *apbasic, int cbasic, int cResult, CBasic *, int32_t mode,
                                    int32_t searchk)
{
    SetState(-1);
    m_mode = mode;
    m_searchk = searchk >= SPOTSEARCHK_Xo && searchk <= SPOTSEARCHK_XoIndexList ? searchk : SPOTSEARCHK_XoList;
    BeginRequest();
    if (cbasic <= 0 || cResult <= 0) {
        FailPreparation();
        return false;
    }
    const bool fSections = PData() && (PData()->m_grfRuleKind & kgrfRuleSection);
    for (int i = 0; i < cbasic; ++i) {
        const CXo *pxo = PXoOf(apbasic[i]);
        if (!pxo)
            continue;
        SCandidate &candidate = m_acandidate.emplace_back();
        pxo->GetMatWorld(candidate.m_xform);
        candidate.m_heading = HeadingOf(candidate.m_xform);
        if (fSections)
            candidate.m_hsection = g_pathmanager.FindSectionAtPos(PosOf(candidate.m_xform));
        CBasic *&pbasic = m_apbasicCandidate.emplace_back(nullptr);
        TakeObjectRef(&pbasic, apbasic[i]);
    }
    if (m_acandidate.empty()) {
        FailPreparation();
        return false;
    }
    return FStartSearch(cResult);
}

void CScoringEngine::CompleteScriptWait()
{
    const bool fSucceeded = m_state == kstateSucceeded;
    if (m_searchk == SPOTSEARCHK_Xo) {
        CBasic *pbasic = fSucceeded && !m_aresult.empty() ? PCandidateObject(m_aresult.front().m_iSource) : nullptr;
        SetResult(&pbasic, kVarkObject);
        Complete(1);
        return;
    }
    CSpliceList *plist = nullptr;
    switch (m_searchk) {
    case SPOTSEARCHK_XoList: {
        std::vector<CBasic *> apbasic;
        for (const SResult &result : m_aresult) {
            if (CBasic *pbasic = fSucceeded ? PCandidateObject(result.m_iSource) : nullptr)
                apbasic.push_back(pbasic);
        }
        plist = PSpliceListNew(int(apbasic.size()), apbasic.data(), kVarkObject, CSpliceList::kModeOwned);
        break;
    }
    case SPOTSEARCHK_XoIndexList:
    case SPOTSEARCHK_PosIndexList: {
        std::vector<int32_t> ai;
        for (const SResult &result : m_aresult) {
            if (fSucceeded)
                ai.push_back(result.m_iSource);
        }
        plist = PSpliceListNew(int(ai.size()), ai.data(), kVarkInt, CSpliceList::kModeOwned);
        break;
    }
    default: {
        std::vector<SVec4> apos;
        for (const SResult &result : m_aresult) {
            if (fSucceeded)
                apos.push_back(PosOf(result.m_xform));
        }
        plist = PSpliceListNew(int(apos.size()), apos.data(), kVarkPoint, CSpliceList::kModeOwned);
        break;
    }
    }
    SetResult(&plist, kVarkList);
    Complete(1);
}

bool CScoringEngine::RequestSpots(const SVec4 &posMin, const SVec4 &posMax, const SVec4 *apos, int cpos, int cResult,
                                  int32_t mode)
{
    SetState(-1);
    m_mode = mode;
    m_searchk = SPOTSEARCHK_SpotList;
    BeginRequest();
    if (!FBoxValid(posMin, posMax) || cpos < 0 || cResult <= 0) {
        FailPreparation();
        return false;
    }
    m_posBoxMin = posMin;
    m_posBoxMax = posMax;
    SetCandidatesFromPositions(apos, cpos);
    return FStartSearch(cResult);
}

bool CScoringEngine::RequestSiteSlots(const SVec4 &posMin, const SVec4 &posMax, int32_t grfSite, int cResult,
                                      int32_t mode)
{
    SetState(-1);
    m_mode = mode;
    m_searchk = SPOTSEARCHK_SiteSlots;
    BeginRequest();
    if (!FBoxValid(posMin, posMax) || cResult <= 0 || !CSystemicBinding::PFirst()) {
        FailPreparation();
        return false;
    }
    m_posBoxMin = posMin;
    m_posBoxMax = posMax;
    m_grfSite = grfSite;
    BuildExclusionSpheres();
    for (const CSystemicBinding *pbinding = CSystemicBinding::PFirst(); pbinding; pbinding = pbinding->m_pbindingNext) {
        if (!(pbinding->m_pdef->m_grfSite & grfSite) || !pbinding->m_pso)
            continue;
        SVec4 posSiteMin, posSiteMax;
        pbinding->GetWorldBox(&posSiteMin, &posSiteMax);
        if (!(posSiteMin.x < posMax.x && posSiteMax.x > posMin.x && posSiteMin.y < posMax.y &&
              posSiteMax.y > posMin.y && posSiteMin.z < posMax.z && posSiteMax.z > posMin.z))
            continue;
        SCandidate &candidate = m_acandidate.emplace_back();
        pbinding->GetOwnerMatrix(candidate.m_xform);
        candidate.m_heading = HeadingOf(candidate.m_xform);
        CBasic *&pbasic = m_apbasicCandidate.emplace_back(nullptr);
        TakeObjectRef(&pbasic, pbinding->m_pso);
    }
    if (m_acandidate.empty()) {
        FailPreparation();
        return false;
    }
    return FStartSearch(cResult);
}

void CScoringEngine::Abort()
{
    if (m_state == kstateFailed)
        return;
    m_fDirty = false;
    SetState(kstateFailed);
}

void CScoringEngine::SetState(int32_t state)
{
    if (state == m_state)
        return;
    // Leaving the sight stage, by its end, an abort or a new request: what is still queued goes.
    if (m_state == 4)
        ReleaseSightBatches();
    m_state = state;
    if (m_mode != 0 && ((state >= 0 && state <= 6) || state == kstateAborting))
        JoinActive();
    switch (state) {
    case 1:
        // A job's search: there is no worker pool yet, so it runs as it is handed over and the
        // frame passes only see it finished.
        if (m_mode != 0)
            RunSearch();
        break;
    case 7:
        if (m_searchk == SPOTSEARCHK_SiteSlots || m_searchk <= SPOTSEARCHK_XoIndexList)
            FailLostObjects();
        if (m_searchk == SPOTSEARCHK_SiteSlots || m_searchk == SPOTSEARCHK_SpotList)
            RecheckFilters();
        if (m_searchk != SPOTSEARCHK_PosList && m_searchk != SPOTSEARCHK_PosIndexList)
            FilterAndSortResults();
        break;
    case 4:
        FQueueSightQueries(m_mode == 0 || m_fSightSync != 0);
        break;
    case kstateSucceeded:
    case kstateFailed:
        if (m_mode == 2)
            CompleteScriptWait();
        break;
    default:
        break;
    }
}

int32_t CScoringEngine::Advance()
{
    if (!m_pscrfns && m_state >= 0 && m_state < kstateSucceeded)
        Abort();
    const SScoringFunctionSetData *pdata = PData();
    const float scoreFail = pdata ? pdata->m_scoreFailLimit : FLT_MAX;
    const auto fBestPasses = [&] { return !m_aresult.empty() && m_aresult.front().m_total < scoreFail; };
    for (int32_t stateBefore = -2; stateBefore != m_state;) {
        stateBefore = m_state;
        switch (m_state) {
        case 0:
            if (m_mode == 0 || g_fEarlyPass)
                SetState(1);
            break;
        case 1:
            if (m_mode == 0)
                RunSearch();
            SetState(2);
            break;
        case 2:
            if (fBestPasses())
                SetState(pdata && (pdata->m_grfRuleKind & kgrfRuleSight) ? 3 : 6);
            else
                SetState(kstateFailed);
            break;
        case 3:
            if (m_mode == 0)
                SetState(4);
            break;
        case 4:
            // Queued sight rays are answered while the physics query world delivers its bundles.
            if (FSightPending())
                break;
            FilterAndSortResults();
            SetState(5);
            break;
        case 5:
            SetState(fBestPasses() ? 6 : kstateFailed);
            break;
        case 6:
            if (m_mode == 0)
                SetState(7);
            break;
        case 7:
            SetState(fBestPasses() ? kstateSucceeded : kstateFailed);
            break;
        default:
            break;
        }
    }
    return m_state;
}

void CScoringEngine::UpdateEarly()
{
    g_fEarlyPass = true;
    for (size_t i = g_apengineActive.size(); i-- > 0;) {
        if (i >= g_apengineActive.size())
            continue;
        CScoringEngine *pengine = g_apengineActive[i];
        if (!pengine->m_pscrfns && pengine->m_state < kstateSucceeded)
            pengine->Abort();
        switch (pengine->m_state) {
        case 0:
            pengine->Advance();
            break;
        case 3:
            pengine->SetState(4);
            break;
        case 6:
            pengine->SetState(7);
            pengine->Advance();
            break;
        default:
            break;
        }
    }
    g_fEarlyPass = false;
    std::erase_if(g_apengineActive, [](CScoringEngine *pengine) {
        const bool fInProgress = (pengine->m_state >= 0 && pengine->m_state <= 7) || pengine->m_state == kstateAborting;
        if (!fInProgress)
            pengine->m_fActive = false;
        return !fInProgress;
    });
}

void CScoringEngine::UpdateLate()
{
    for (size_t i = g_apengineActive.size(); i-- > 0;) {
        CScoringEngine *pengine = g_apengineActive[i];
        if (!pengine->m_pscrfns && pengine->m_state < kstateSucceeded)
            pengine->Abort();
        if (pengine->m_state == 1 || pengine->m_state == 4)
            pengine->Advance();
        else if (pengine->m_state == kstateAborting)
            pengine->SetState(kstateFailed);
    }
}

int CScoringEngine::CActive()
{
    return int(g_apengineActive.size());
}

void CScoringEngine::RunSearch()
{
    m_aresult.clear();
    m_aresult.reserve(size_t(m_cResultMax));
    if (m_searchk == SPOTSEARCHK_SiteSlots) {
        SearchSiteSlots();
        return;
    }
    if (m_searchk == SPOTSEARCHK_SpotList) {
        SearchSpots();
        return;
    }
    ScoreCandidates();
}

void CScoringEngine::ScoreCandidates()
{
    for (size_t i = 0; i < m_acandidate.size(); ++i) {
        SResult result;
        static_cast<SCandidate &>(result) = m_acandidate[i];
        result.m_iSource = int32_t(i);
        if (FEvaluateCandidate(result) || m_fKeepFailing)
            FAddResult(result);
    }
}

void CScoringEngine::SearchSiteSlots()
{
    for (size_t i = 0; i < m_acandidate.size(); ++i) {
        const CSo *pso = PCandidateObject(int32_t(i)) ? static_cast<const CSo *>(PXoOf(m_apbasicCandidate[i])) : nullptr;
        const CSystemicBinding *pbinding = pso ? pso->m_pSystemic : nullptr;
        if (!pbinding)
            continue;
        const SCandidate &candidate = m_acandidate[i];
        for (int iPoint = 0; iPoint < pbinding->m_pdef->m_cspawnpoint; ++iPoint) {
            const SSystemicSpawnPoint &point = pbinding->m_pdef->m_aspawnpoint[iPoint];
            if (!(uint32_t(m_grfSite) >> (uint32_t(point.m_sitek) & 31) & 1))
                continue;
            const SVec4 pos = SXform::TransformPoint(SVec4{point.m_x, point.m_y, point.m_z, 1.0f}, candidate.m_xform);
            if (!FInsideBox(pos, m_posBoxMin, m_posBoxMax))
                continue;
            SResult result;
            SXform matYaw;
            SXform::FromYawPitch(matYaw, point.m_yaw, 0.0f);
            SXform mat = candidate.m_xform;
            mat.row[3] = g_vecOrigin;
            SXform::Multiply(result.m_xform, matYaw, mat);
            result.m_xform.row[3] = WithW(pos, 1.0f);
            result.m_heading = HeadingOf(result.m_xform);
            result.m_hsection = g_pathmanager.FindSectionAtPos(pos);
            result.m_slotType = point.m_sitek;
            result.m_iSource = int32_t(i);
            if (FEvaluateCandidate(result) || m_fKeepFailing)
                FAddResult(result);
        }
    }
}

bool CScoringEngine::FPassesPreFilters(SResult &result) const
{
    const SScoringFunctionSetData *pdata = PData();
    const SVec4 pos = PosOf(result.m_xform);
    const SVariable *pvarSelf = m_ivarSelf >= 0 ? &m_avar[size_t(m_ivarSelf)] : nullptr;
    for (int bit = 0; bit < 3; ++bit) {
        if (!(pdata->m_grfFail >> bit & 1))
            continue;
        bool fReject = false;
        if (bit < 2)
            // Without path-finding records, reaching a section is being connected to it.
            fReject = pvarSelf && !pvarSelf->FWalkable(result.m_hsection);
        else
            fReject = std::any_of(m_asphereExclusion.begin(), m_asphereExclusion.end(), [&](const SVec4 &sphere) {
                return LengthSq(WithW(pos - sphere, 0.0f)) <= sphere.w * sphere.w;
            });
        if (fReject) {
            result.m_total = pdata->m_scoreFailLimit;
            return false;
        }
    }
    return true;
}

void CScoringEngine::RecheckFilters()
{
    const SScoringFunctionSetData *pdata = PData();
    if (!pdata)
        return;
    if (pdata->m_grfFail & 4)
        BuildExclusionSpheres();
    // The navigation may have changed while the search ran.
    for (SResult &result : m_aresult) {
        if (!g_pathmanager.PSectionFromHandle(result.m_hsection))
            result.m_hsection = g_pathmanager.FindSectionAtPos(PosOf(result.m_xform));
        if (pdata->m_grfFail && m_ivarSelf >= 0)
            FPassesPreFilters(result);
    }
    m_fDirty = true;
}

bool CScoringEngine::FEvaluateCandidate(SResult &result) const
{
    const SScoringFunctionSetData *pdata = PData();
    if (!pdata || !FPassesPreFilters(result))
        return false;
    const SVec4 pos = PosOf(result.m_xform);
    for (int irule = 0; irule < pdata->m_crule; ++irule) {
        const SScoringFunctionSetData::SRule &rule = pdata->m_arule[irule];
        const auto pvarOf = [&](int8_t ivar) -> const SVariable * {
            return ivar >= 0 && size_t(ivar) < m_avar.size() && m_avar[size_t(ivar)].m_status == 3
                       ? &m_avar[size_t(ivar)]
                       : nullptr;
        };
        const SVariable *pvar = pvarOf(rule.m_ivarFirst);
        float t = 0.0f;
        float v;
        uint8_t b;
        switch (rule.m_kind) {
        case SCORERULEK_Distance:
        case SCORERULEK_DistanceXY:
            if (pvar && pvar->Distance(pos, rule.m_kind == SCORERULEK_DistanceXY, &v))
                t = NumericScore(rule, v);
            break;
        case SCORERULEK_DistanceZ:
            if (pvar && pvar->DistanceZ(pos, &v))
                t = NumericScore(rule, std::fabs(v));
            break;
        case SCORERULEK_ClosestApproach: {
            const SVariable *pvarFrom = pvarOf(rule.m_ivarSecond);
            if (pvar && pvarFrom && pvarFrom->m_aentry.size() == 1 &&
                pvar->ClosestApproach(PosOf(pvarFrom->m_aentry[0].m_xform), pos, &v))
                t = NumericScore(rule, v);
            break;
        }
        case SCORERULEK_HeadingAngle:
            if (pvar && pvar->HeadingAngle(pos, &v))
                t = NumericScore(rule, v);
            break;
        case SCORERULEK_ViewHeadingAngle:
            if (pvar && pvar->ViewHeadingAngle(pos, &v))
                t = NumericScore(rule, std::fabs(v));
            break;
        case SCORERULEK_DirectPath:
            if (pvar && (pvar->GrfCapability() & 0x17) == 0x17)
                t = uint8_t(pvar->FDirectPath(pos)) == rule.m_bExpected ? 0.0f : rule.m_min;
            break;
        case SCORERULEK_HeatAtPoint:
            if (pvar && pvar->HeatAtPoint(pos, &v))
                t = NumericScore(rule, v);
            break;
        case SCORERULEK_HeatMaxAlongLine:
        case SCORERULEK_HeatSumAlongLine: {
            const SVariable *pvarFrom = pvarOf(rule.m_ivarSecond);
            if (pvar && pvarFrom && pvarFrom->m_aentry.size() == 1 &&
                pvar->HeatAlongLine(PosOf(pvarFrom->m_aentry[0].m_xform), pos,
                                    rule.m_kind == SCORERULEK_HeatSumAlongLine, &v))
                t = NumericScore(rule, v);
            break;
        }
        case SCORERULEK_StealthGrass: {
            const uint8_t fInGrass = g_pterrain && g_pterrain->FIsUnderground(pos + SVec4{0, 0, kheightGrass, 0});
            t = fInGrass == rule.m_bExpected ? 0.0f : rule.m_min;
            break;
        }
        case SCORERULEK_TiltAngle:
            if (pvar && pvar->TiltAngle(pos, &v))
                t = NumericScore(rule, std::fabs(v));
            break;
        case SCORERULEK_CoverHeadingAngle:
            if (!pvar)
                break;
            if (!(result.m_grf & 1)) {
                // A spot without a heading of its own could face anywhere: the worse extreme.
                if (pvar->GrfCapability() & 1)
                    t = std::max(NumericScore(rule, 0.0f), NumericScore(rule, g_flPi));
            } else if (pvar->CoverHeadingAngle(pos, result.m_heading, &v)) {
                t = NumericScore(rule, std::fabs(v));
            }
            break;
        case SCORERULEK_Reachable:
            if (pvar)
                t = uint8_t(pvar->FReachable(result.m_hsection)) == rule.m_bExpected ? 0.0f : rule.m_min;
            break;
        case SCORERULEK_Walkable:
            if (pvar)
                t = uint8_t(pvar->FWalkable(result.m_hsection)) == rule.m_bExpected ? 0.0f : rule.m_min;
            break;
        case SCORERULEK_PreviousBestResult: {
            const CBasic *pbasicCandidate = PCandidateObject(result.m_iSource);
            int h = -1;
            if (m_pbasicPrev)
                h = pbasicCandidate == m_pbasicPrev;
            else if (!pbasicCandidate && m_resultPrev.m_fValid) {
                const SVec4 d = pos - PosOf(m_resultPrev.m_xform);
                h = std::fabs(d.x) <= kmagnitudeSmall && std::fabs(d.y) <= kmagnitudeSmall &&
                    std::fabs(d.z) <= kmagnitudeSmall;
            }
            if (h >= 0)
                t = uint8_t(h) == rule.m_bExpected ? 0.0f : rule.m_min;
            break;
        }
        case SCORERULEK_InCover:
            if (pvar && pvar->m_aentry.size() == 1) {
                uint8_t fInCover = 0;
                if (result.m_grf & 1) {
                    const SVec4 d = PosOf(pvar->m_aentry[0].m_xform) - pos;
                    fInCover = std::fabs(WrapAngle(std::atan2(d.y, d.x) - result.m_heading)) < kangleInCover;
                }
                t = fInCover == rule.m_bExpected ? 0.0f : rule.m_min;
            }
            break;
        case SCORERULEK_InsideBounds:
            if (pvar && pvar->FInsideBounds(pos, &b))
                t = b == rule.m_bExpected ? 0.0f : rule.m_min;
            break;
        default:
            // The other rule kinds need data the navigation does not keep yet; they score nothing.
            break;
        }
        result.m_total += t;
        if (result.m_total >= m_scoreBound)
            return false;
    }
    return true;
}

bool CScoringEngine::SVariable::FDistanceRangeToBlock(const SVec4 &posMin, const SVec4 &posMax, float *pdistMin,
                                                      float *pdistMax) const
{
    if (!(GrfCapability() & 2) || m_aentry.empty() || (m_type >= SCOREVARK_HeatMap && m_type != SCOREVARK_Cone))
        return false;
    const SVec4 aposCorner[4] = {{posMin.x, posMin.y, 0, 1},
                                 {posMax.x, posMin.y, 0, 1},
                                 {posMin.x, posMax.y, 0, 1},
                                 {posMax.x, posMax.y, 0, 1}};
    float a = FLT_MAX, b = 0.0f;
    if (m_type == SCOREVARK_Cone) {
        for (const SVec4 &posCorner : aposCorner) {
            const float d = ConePointDistance(posCorner);
            a = std::min(a, d);
            b = std::max(b, d);
        }
        // A block that an edge crosses, or whose centre a cone's angle holds, may have spots in it.
        const SAabb box = {posMin, posMax};
        const SVec4 posCentre = (posMin + posMax) * 0.5f;
        for (const SVarEntry &entry : m_aentry) {
            const SVec4 posApex = PosOf(entry.m_xform);
            const SVec4 d = posCentre - posApex;
            bool fMeets = std::fabs(WrapAngle(std::atan2(d.y, d.x) - entry.m_heading)) <= entry.m_radConeHalf;
            for (float side = -1.0f; !fMeets && side <= 1.0f; side += 2.0f) {
                const float yaw = entry.m_heading + side * entry.m_radConeHalf;
                const SVec4 posEnd = posApex + SVec4{std::cos(yaw), std::sin(yaw), 0.0f, 0.0f} * 1000000.0f;
                SVec4 posHit;
                fMeets = SAabb::FSegmentOverlapsXY(box, posApex, posEnd, &posHit);
            }
            if (fMeets)
                a = 0.0f;
        }
        *pdistMin = a;
        *pdistMax = b;
        return true;
    }
    for (const SVarEntry &entry : m_aentry) {
        switch (m_type) {
        case SCOREVARK_Sphere: {
            const float radius = entry.m_sphere.w + m_radius;
            a = std::min(a, std::max(DistBox(entry.m_sphere, posMin, posMax, true) - radius, 0.0f));
            for (const SVec4 &posCorner : aposCorner)
                b = std::max(b, std::max(LengthXY(entry.m_sphere - posCorner) - radius, 0.0f));
            break;
        }
        case SCOREVARK_Box:
            for (const SVec4 &posCorner : aposCorner) {
                const float g = std::max(DistBox(posCorner, entry.m_posMin, entry.m_posMax, true) - m_radius, 0.0f);
                a = std::min(a, g);
                b = std::max(b, g);
            }
            if (entry.m_posMin.x - m_radius <= posMax.x && entry.m_posMax.x + m_radius >= posMin.x &&
                entry.m_posMin.y - m_radius <= posMax.y && entry.m_posMax.y + m_radius >= posMin.y)
                a = 0.0f;
            break;
        case SCOREVARK_Volume:
            // Its shape may reach into the block anywhere: no lower bound but 0.
            a = 0.0f;
            b = FLT_MAX;
            break;
        default: {
            const SVec4 pos = PosOf(entry.m_xform);
            a = std::min(a, DistBox(pos, posMin, posMax, true));
            for (const SVec4 &posCorner : aposCorner)
                b = std::max(b, LengthXY(pos - posCorner));
            break;
        }
        }
    }
    *pdistMin = a;
    *pdistMax = b;
    return true;
}

bool CScoringEngine::SVariable::FBoundsTouchBox(const SVec4 &posMin, const SVec4 &posMax, uint8_t *pbTouch) const
{
    if (!(GrfCapability() & (1 << 10)) || m_aentry.empty())
        return false;
    *pbTouch = 0;
    for (const SVarEntry &entry : m_aentry) {
        bool fTouch = true; // volumes and cones may reach anywhere
        if (m_type == SCOREVARK_Sphere)
            fTouch = DistBox(entry.m_sphere, posMin, posMax, true) <= entry.m_sphere.w + m_radius;
        else if (m_type == SCOREVARK_Box)
            fTouch = entry.m_posMin.x - m_radius <= posMax.x && entry.m_posMax.x + m_radius >= posMin.x &&
                     entry.m_posMin.y - m_radius <= posMax.y && entry.m_posMax.y + m_radius >= posMin.y;
        if (fTouch) {
            *pbTouch = 1;
            break;
        }
    }
    return true;
}

bool CScoringEngine::FBlockLowerBound(uint32_t idBlock, float *pbound) const
{
    const SScoringFunctionSetData *pdata = PData();
    const float x = float(int16_t(idBlock & 0xffff)) * SAwareCellSet::kdCell;
    const float y = float(int16_t(idBlock >> 16)) * SAwareCellSet::kdCell;
    const SVec4 posMin = {x, y, 0, 1}, posMax = {x + SAwareCellSet::kdCell, y + SAwareCellSet::kdCell, 0, 1};
    float bound = 0.0f;
    for (int irule = 0; pdata && irule < pdata->m_crule; ++irule) {
        const SScoringFunctionSetData::SRule &rule = pdata->m_arule[irule];
        const int8_t ivar = rule.m_ivarFirst;
        const SVariable *pvar =
            ivar >= 0 && size_t(ivar) < m_avar.size() && m_avar[size_t(ivar)].m_status == 3 ? &m_avar[size_t(ivar)] : nullptr;
        if (!pvar)
            continue;
        float a, b;
        uint8_t bTouch;
        if ((rule.m_kind == SCORERULEK_Distance || rule.m_kind == SCORERULEK_DistanceXY) &&
            pvar->FDistanceRangeToBlock(posMin, posMax, &a, &b)) {
            // The rule's smallest score over [a, b].
            if (a > b)
                std::swap(a, b);
            bound += b >= rule.m_min && a <= rule.m_max ? 0.0f
                                                        : std::min(NumericScore(rule, a), NumericScore(rule, b));
        } else if (rule.m_kind == SCORERULEK_InsideBounds && rule.m_bExpected == 1 &&
                   pvar->FBoundsTouchBox(posMin, posMax, &bTouch) && !bTouch) {
            bound += rule.m_min;
        }
        if (bound >= m_scoreBound) {
            *pbound = bound;
            return false;
        }
    }
    *pbound = bound;
    return bound != FLT_MAX;
}

void CScoringEngine::SearchSpots()
{
    if (m_resultPrev.m_fValid) {
        SResult result = m_resultPrev;
        result.m_total = 0.0f;
        result.m_iSource = -1;
        if (FEvaluateCandidate(result) || m_fKeepFailing)
            FAddResult(result);
    }
    ScoreCandidates();
    // The blocks of the box that hold spots, best bound first.
    const int32_t xMin = int32_t(std::floor(m_posBoxMin.x / SAwareCellSet::kdCell));
    const int32_t yMin = int32_t(std::floor(m_posBoxMin.y / SAwareCellSet::kdCell));
    const int32_t xEnd = int32_t(std::floor(m_posBoxMax.x / SAwareCellSet::kdCell)) + 1;
    const int32_t yEnd = int32_t(std::floor(m_posBoxMax.y / SAwareCellSet::kdCell)) + 1;
    const auto fHasSpots = [](uint32_t idBlock) {
        for (const SAwareCellChunk *pchunk = g_awarecellset.PChunkOfCell(idBlock); pchunk; pchunk = pchunk->pchunkNext) {
            if (pchunk->key == idBlock && pchunk->c > 0)
                return true;
        }
        return false;
    };
    std::vector<std::pair<uint32_t, float>> ablock;
    for (int32_t y = yMin; y < yEnd; ++y) {
        for (int32_t x = xMin; x < xEnd; ++x) {
            const uint32_t idBlock = (uint32_t(y) << 16) | (uint32_t(x) & 0xffff);
            float bound;
            if (fHasSpots(idBlock) && (FBlockLowerBound(idBlock, &bound) || m_fKeepFailing))
                ablock.emplace_back(idBlock, bound);
        }
    }
    std::stable_sort(ablock.begin(), ablock.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    for (const auto &[idBlock, bound] : ablock) {
        if (bound >= m_scoreBound && !m_fKeepFailing)
            break;
        const int iBucket = SAwareCellSet::IBucket(idBlock);
        for (const SAwareCellChunk *pchunk = g_awarecellset.PChunkOfCell(idBlock); pchunk; pchunk = pchunk->pchunkNext) {
            if (pchunk->key != idBlock)
                continue;
            for (int i = 0; i < pchunk->c; ++i) {
                const SAwareSpotPos &spot = pchunk->arec[i];
                const SVec4 pos = {spot.x, spot.y, spot.z, 1.0f};
                if (!FInsideBox(pos, m_posBoxMin, m_posBoxMax))
                    continue;
                SResult result;
                result.m_xform.row[3] = pos;
                result.m_hsection = spot.hSection;
                result.m_heading = spot.yaw;
                result.m_grf = uint8_t(spot.grf);
                result.m_idBlock = int32_t(idBlock);
                result.m_revisionChunk = g_awarecellset.m_acRevision[iBucket];
                if (FEvaluateCandidate(result) || m_fKeepFailing)
                    FAddResult(result);
            }
        }
    }
}

bool CScoringEngine::FAddResult(const SResult &result)
{
    if (m_cResultMax <= 0)
        return false;
    const bool fFull = m_aresult.size() >= size_t(m_cResultMax);
    if (fFull) {
        if (!(result.m_total < m_aresult.back().m_total))
            return false;
        m_aresult.pop_back();
    }
    const auto it = std::lower_bound(m_aresult.begin(), m_aresult.end(), result.m_total,
                                     [](const SResult &r, float total) { return r.m_total < total; });
    m_aresult.insert(it, result);
    if (fFull && m_fTightenBound)
        m_scoreBound = std::min(m_scoreBound, m_aresult.back().m_total);
    return true;
}

void CScoringEngine::FailLostObjects()
{
    const SScoringFunctionSetData *pdata = PData();
    const float scoreFail = pdata ? pdata->m_scoreFailLimit : FLT_MAX;
    for (SResult &result : m_aresult) {
        if (result.m_iSource < 0 || !PCandidateObject(result.m_iSource)) {
            result.m_total = scoreFail;
            m_fDirty = true;
        }
    }
}

void CScoringEngine::FilterAndSortResults()
{
    if (!m_fDirty)
        return;
    const SScoringFunctionSetData *pdata = PData();
    const float scoreFail = pdata ? pdata->m_scoreFailLimit : FLT_MAX;
    if (!m_fKeepFailing)
        std::erase_if(m_aresult, [&](const SResult &r) { return !(r.m_total < scoreFail); });
    std::stable_sort(m_aresult.begin(), m_aresult.end(),
                     [](const SResult &a, const SResult &b) { return a.m_total < b.m_total; });
    m_fDirty = false;
}
