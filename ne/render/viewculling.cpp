#include "ne/render/viewculling.h"

#include "ne/core/jobdep.h"
#include "ne/core/scratchary.h"
#include "ne/math/bounds.h"
#include "ne/math/occlusiongrid.h"
#include "ne/math/xform.h"
#include "ne/render/drawlist.h"
#include "ne/render/globset.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/maincameraview.h"
#include "ne/render/modelinstancelist.h"
#include "ne/render/renderview.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kcStackMax = 384;
constexpr int kcPartReserve = 16384;
constexpr int kcInstanceClaim = 5;
constexpr uint8_t kbLodLimitStart = 254;         // 254 and 255 stand for infinity
constexpr float kflLodDistanceScale = 393.6272f; // squared distance of LOD byte L: L^4 times this
constexpr float kflVerticalWeight = 0.6f;
constexpr float kflFlatLodWeight = 0.05f;
constexpr float kflNearDistance = 250.0f;
constexpr int kfadeLevelHidden = 126;
constexpr int kfadeLevelInvalid = 0x81;
constexpr uint8_t kbFadeComplement = 130;
constexpr uint32_t kmaskStamp = 0xffffff;
constexpr int kpassSlotShared = 20;

// Node sizes by type; 0 for types that do not occur in valid programs.
constexpr uint8_t kacbNode[12] = {12, 16, 0, 24, 32, 32, 4, 4, 0, 8, 32, 8};

struct SStackEntry
{
    uint32_t ibStart;
    uint16_t cb;
    uint8_t bFade;
    uint8_t bLodLimit;
};

template <class T> T Read(const uint8_t *pb, int ib)
{
    T t;
    std::memcpy(&t, pb + ib, sizeof(T));
    return t;
}

// The state of one instance's run.
struct SInstanceRun
{
    const SViewJobData &data;
    CGlobSet *pinst;
    const SXform &xf;
    CScratchAry<SVisiblePart> *papart;
    const uint8_t *pb; // the model's visibility data: every node and range lies inside it
    uint32_t cb;
    SVec4 vLodWeights;
    bool fFade;
    uint8_t fNear;
    SStackEntry *astack; // kcStackMax entries, on the job's stack, uninitialised
    int cstack;

    void Push(int64_t ibStart, uint16_t cbRange, uint8_t bFade, uint8_t bLodLimit)
    {
        if (cstack < kcStackMax)
            astack[cstack++] = {uint32_t(ibStart), cbRange, bFade, bLodLimit};
    }
    // A range must lie inside the model's visibility data.
    bool FRangeValid(int64_t ibStart, uint16_t cbRange) const
    {
        return ibStart >= 0 && ibStart + cbRange <= int64_t(cb);
    }
};

float QualityBlendOf(const SVec4 &d, const SVec4 &vWeights, float floorSq)
{
    const SVec4 weighted = d * WithW(vWeights, 0.0f);
    const SVec4 plain = {d.x, d.y, kflVerticalWeight * d.z, 0.0f};
    float a = LengthSq(weighted), b = LengthSq(plain);
    if (a < floorSq)
        a = floorSq;
    if (b < floorSq)
        b = floorSq;
    return QualityDistanceBlend(a, b);
}

// 2^shift exactly, from the exponent bits; infinite past the float range. A shift of a byte
// times a small integer is then the value shifted left, without overflow for any shift.
float Pow2(int shift)
{
    const uint32_t bits = shift < 128 ? uint32_t(127 + shift) << 23 : 0x7f800000u;
    float fl;
    std::memcpy(&fl, &bits, sizeof(fl));
    return fl;
}

bool FBoxVisible(const SInstanceRun &run, const uint8_t *pnode)
{
    const float scaleCentre = Pow2(pnode[4]), scaleExtent = Pow2(pnode[8]);
    const SVec4 centre = {float(int8_t(pnode[5])) * scaleCentre, float(int8_t(pnode[6])) * scaleCentre,
                          float(int8_t(pnode[7])) * scaleCentre, 1.0f};
    const SVec4 extent = {float(pnode[9]) * scaleExtent, float(pnode[10]) * scaleExtent,
                          float(pnode[11]) * scaleExtent, 0.0f};
    const SXform &xf = run.xf;
    const SVec4 centreWorld = SXform::TransformPoint(centre, xf);
    const SVec4 extentWorld =
        VecAbs(xf.row[0]) * extent.x + VecAbs(xf.row[1]) * extent.y + VecAbs(xf.row[2]) * extent.z;
    const SVec4 mn = centreWorld - extentWorld, mx = centreWorld + extentWorld;
    const float diagSq = LengthSq(mx - mn);
    const SViewJobData &data = run.data;

    if (!(diagSq >= data.sizeMin))
        return false;
    if (data.screenFactor > 0.0f) {
        const SVec4 d = (mn + mx) * 0.5f - data.vCamera;
        const SVec4 weighted = {d.x, d.y, data.avLodWeights[0].z * d.z, 0.0f};
        const SVec4 plain = {d.x, d.y, kflVerticalWeight * d.z, 0.0f};
        if (QualityDistanceBlend(LengthSq(weighted), LengthSq(plain)) * data.screenFactor > diagSq)
            return false;
    }
    const CRenderView *pview = data.pview;
    const __m128 vmnx = _mm_set1_ps(mn.x), vmny = _mm_set1_ps(mn.y), vmnz = _mm_set1_ps(mn.z);
    const __m128 vmxx = _mm_set1_ps(mx.x), vmxy = _mm_set1_ps(mx.y), vmxz = _mm_set1_ps(mx.z);
    for (int g = 0; g < pview->m_cPlanes4; ++g) {
        const SFrustumPlanes4 &planes = pview->m_aplanes4[g];
        const __m128 nx = Load(planes.vx), ny = Load(planes.vy), nz = Load(planes.vz);
        __m128 far = _mm_max_ps(_mm_mul_ps(nx, vmnx), _mm_mul_ps(nx, vmxx));
        far = _mm_add_ps(far, _mm_max_ps(_mm_mul_ps(ny, vmny), _mm_mul_ps(ny, vmxy)));
        far = _mm_add_ps(far, _mm_max_ps(_mm_mul_ps(nz, vmnz), _mm_mul_ps(nz, vmxz)));
        if (_mm_movemask_ps(_mm_cmpge_ps(far, Load(planes.vd))) != 0xf)
            return false;
    }
    if (data.pgrid) {
        const SAabb boxLocal = {centre - extent, centre + extent};
        if (!Grid2DSampleBox(boxLocal, xf, data.pgrid))
            return false;
    }
    return true;
}

enum class overridek
{
    None,
    ForcedFar,
    Malformed,
};

// The node's override: forced to its far side when the instance's override value at the index
// is set and the node's LOD byte is not above that value's level.
overridek OverrideOf(const SInstanceRun &run, int16_t iOverride, uint8_t bLod)
{
    if (iOverride < 0)
        return overridek::None;
    if (iOverride >= run.pinst->m_cLodOverride)
        return overridek::Malformed;
    const uint16_t v = run.pinst->m_aLodOverride[iOverride];
    if (v == 0)
        return overridek::None;
    if (v >= g_maincameraview.cOverrideLevel)
        return overridek::Malformed;
    return bLod <= g_maincameraview.abOverrideLevel[v] ? overridek::ForcedFar : overridek::None;
}

bool FLodInRange(const SInstanceRun &run, const uint8_t *pnode, uint8_t bLodLimit)
{
    const uint8_t bLod = pnode[1];
    if (bLod >= bLodLimit || bLod >= kbLodLimitStart)
        return true;
    const SVec4 refLocal = {Read<float>(pnode, 4), Read<float>(pnode, 8), Read<float>(pnode, 12), 1.0f};
    const SVec4 d = SXform::TransformPoint(refLocal, run.xf) - run.data.vCamera;
    const float l2 = float(bLod) * float(bLod);
    const float floorSq = run.data.lodFloor * run.data.lodFloor;
    return l2 * l2 * kflLodDistanceScale > QualityBlendOf(d, run.vLodWeights, floorSq);
}

uint32_t StampHidden()
{
    return (g_maincameraview.frame & kmaskStamp) | uint32_t(kfadeLevelHidden) << 24;
}

// Steps a fade slot for this frame and decides which sides are drawn and with which fade byte.
void FadeUpdate(uint32_t *pslot, uint8_t *pbFade, int mode, bool *pfNear, bool *pfFar)
{
    const SMainCameraView &cam = g_maincameraview;
    const uint32_t frame = cam.frame & kmaskStamp;
    const uint32_t stampNext = ((*pslot & kmaskStamp) + 1) & kmaskStamp;
    int level = int(*pslot >> 24);
    if (cam.bReset || stampNext != frame || level == kfadeLevelInvalid)
        level = *pfNear ? 0 : kfadeLevelHidden;
    if (*pbFade == 0) {
        level += *pfNear ? -cam.fadeStep : cam.fadeStep;
        level = level < 0 ? 0 : (level > kfadeLevelHidden ? kfadeLevelHidden : level);
        if (level >= 1 && level < kfadeLevelHidden) {
            *pfNear = true;
            *pfFar = true;
            *pbFade = uint8_t(level);
        }
    } else if (level == kfadeLevelHidden) {
        *pfNear = false;
        *pfFar = true;
    } else {
        *pfNear = true;
        *pfFar = false;
        if (mode == 0) {
            int v = int8_t(*pbFade);
            v = v < 0 ? (v < -level ? v : -level) : (v > level ? v : level);
            *pbFade = uint8_t(int8_t(v));
        }
    }
    *pslot = frame | uint32_t(level) << 24;
}

uint8_t MinByte(uint8_t a, uint8_t b)
{
    return a < b ? a : b;
}

// The LOD nodes (types 3, 4, 5 and 10). False for malformed data.
bool FRunLodNode(SInstanceRun &run, const uint8_t *pnode, uint8_t type, uint8_t bFade, uint8_t bLodLimit,
                 int64_t ibNode)
{
    const uint8_t bLod = pnode[1];
    const uint16_t cbNear = Read<uint16_t>(pnode, 16);
    const uint16_t iSlot = Read<uint16_t>(pnode, 18);
    const int64_t ibNear = ibNode + 20 + Read<int32_t>(pnode, 20);
    if (!run.FRangeValid(ibNear, cbNear))
        return false;
    uint32_t *pslot = nullptr;
    if (run.fFade) {
        if (iSlot >= run.pinst->m_cFadeSlot)
            return false;
        pslot = &run.pinst->m_aFadeSlot[iSlot];
    }
    int64_t ibFar = 0;
    uint16_t cbFar = 0;
    if (type != VISNODEK_LodRange) {
        ibFar = ibNode + 24 + Read<int32_t>(pnode, 24);
        cbFar = Read<uint16_t>(pnode, 28);
        if (!run.FRangeValid(ibFar, cbFar))
            return false;
    }

    bool fForced = false;
    if (type == VISNODEK_BitGatedSwitch) {
        const uint16_t iBit = Read<uint16_t>(pnode, 30);
        if (iBit >= g_maincameraview.cStateBit)
            return false;
        fForced = !(g_maincameraview.aStateBit[iBit >> 5] & (1u << (iBit & 31)));
    } else if (type == VISNODEK_RecordGatedSwitch) {
        const uint16_t iGate = Read<uint16_t>(pnode, 30);
        if (iGate >= g_maincameraview.cGate)
            return false;
        fForced = g_maincameraview.aGate[iGate].bEnable == 0;
    }
    if (!fForced) {
        const overridek ovr = OverrideOf(run, Read<int16_t>(pnode, 2), bLod);
        if (ovr == overridek::Malformed)
            return false;
        fForced = ovr == overridek::ForcedFar;
    }

    if (fForced) {
        if (pslot)
            *pslot = StampHidden();
        if (type != VISNODEK_LodRange)
            run.Push(ibFar, cbFar, bFade, bLodLimit);
        return true;
    }

    const bool fInRange = FLodInRange(run, pnode, bLodLimit);
    bool fNear = fInRange, fFar = !fInRange;
    uint8_t bFadeNew = bFade;
    if (pslot)
        FadeUpdate(pslot, &bFadeNew, type == VISNODEK_LodRange ? 0 : 1, &fNear, &fFar);
    if (type == VISNODEK_LodRange) {
        if (fNear && cbNear != 0)
            run.Push(ibNear, cbNear, bFadeNew, MinByte(bLodLimit, bLod));
        return true;
    }
    if (fNear)
        run.Push(ibNear, cbNear, bFadeNew, MinByte(bLodLimit, bLod));
    if (fFar)
        run.Push(ibFar, cbFar, fNear ? uint8_t(bFadeNew + kbFadeComplement) : bFadeNew, bLodLimit);
    return true;
}

void EmitPart(SInstanceRun &run, uint16_t iMesh, uint8_t bFade)
{
    SVisiblePart *ppart = run.papart->PAppend();
    if (ppart)
        *ppart = {run.pinst, iMesh, int8_t(bFade), run.fNear};
}

// Runs the nodes of [ib, ibEnd). False for malformed data.
bool FRunRange(SInstanceRun &run, int64_t ib, int64_t ibEnd, uint8_t bFade, uint8_t bLodLimit)
{
    while (ib < ibEnd) {
        const uint8_t type = run.pb[ib];
        const int cbNode = type < sizeof(kacbNode) ? kacbNode[type] : 0;
        if (cbNode == 0 || ib + cbNode > ibEnd)
            return false;
        const uint8_t *pnode = run.pb + ib;
        switch (type) {
        case VISNODEK_Box: {
            const int64_t ibSkip = ib + cbNode + Read<uint16_t>(pnode, 2);
            if (ibSkip > ibEnd)
                return false;
            ib = FBoxVisible(run, pnode) ? ib + cbNode : ibSkip;
            continue;
        }
        case VISNODEK_BoxRange: {
            const uint16_t cbRange = Read<uint16_t>(pnode, 2);
            const int64_t ibRange = ib + 12 + Read<int32_t>(pnode, 12);
            if (!run.FRangeValid(ibRange, cbRange))
                return false;
            if (cbRange != 0 && FBoxVisible(run, pnode))
                run.Push(ibRange, cbRange, bFade, bLodLimit);
            break;
        }
        case VISNODEK_LodRange:
        case VISNODEK_LodSwitch:
        case VISNODEK_BitGatedSwitch:
        case VISNODEK_RecordGatedSwitch:
            if (!FRunLodNode(run, pnode, type, bFade, bLodLimit, ib))
                return false;
            break;
        case VISNODEK_Leaf:
            EmitPart(run, Read<uint16_t>(pnode, 2), bFade);
            break;
        case VISNODEK_LeafOverride: {
            const overridek ovr = OverrideOf(run, Read<int16_t>(pnode, 4), pnode[6]);
            if (ovr == overridek::Malformed)
                return false;
            if (ovr == overridek::None)
                EmitPart(run, Read<uint16_t>(pnode, 2), bFade);
            break;
        }
        default: // padding nodes
            break;
        }
        ib += cbNode;
    }
    return true;
}

} // namespace

bool FCullInstance(const SViewJobData &data, CGlobSet *pinst, CScratchAry<SVisiblePart> *papart)
{
    const uint8_t bFlags = pinst->m_bFlags;
    if (!(bFlags & kfGlobSetRenderable) || ((bFlags & kfGlobSetSkip) && data.bSkip) ||
        ((bFlags & kfGlobSetAdmitOnly) && !data.bAdmit))
        return true;
    const SGlobSetModel *pmodel = pinst->m_pmodel;
    const uint8_t *pb;
    uint32_t cb;
    if (!FVisProgramOfKind(pmodel, VisProgramKindOfViewKind(data.viewKind), &pb, &cb))
        return true;
    if (pinst->m_iXform < 0 || pinst->m_iXform >= pmodel->cXform)
        return false;
    const SXform &xf = pmodel->axform[pinst->m_iXform];

    uint8_t fNear = 0;
    if (pinst->m_bFlags2 & kfGlobSetComputeNear) {
        const float d = Length(xf.row[3] - g_maincameraview.vPos);
        fNear = kflNearDistance > d * std::tan(g_maincameraview.fov * 0.5f) ? 1 : 0;
    }
    SVec4 vLodWeights;
    if (pinst->m_bFlags3 & kfGlobSetLodWeightsFlat)
        vLodWeights = VecSplat(kflFlatLodWeight);
    else
        vLodWeights = data.avLodWeights[(pinst->m_bFlags2 & kfGlobSetLodWeights2) ? 1 : 0];
    const bool fFade = data.viewKind == 0 && !(pinst->m_bFlags3 & kfGlobSetNoCrossFade);

    SStackEntry astack[kcStackMax];
    SInstanceRun run{data,  pinst, xf,     papart, pmodel->pbVis, pmodel->cbVis, vLodWeights,
                     fFade, fNear, astack, 0};
    const int64_t ibProg = pb - pmodel->pbVis;
    if (!FRunRange(run, ibProg, ibProg + cb, pinst->m_bFadeInitial, kbLodLimitStart))
        return false;
    while (run.cstack > 0) {
        const SStackEntry entry = run.astack[--run.cstack];
        if (!FRunRange(run, entry.ibStart, int64_t(entry.ibStart) + entry.cb, entry.bFade, entry.bLodLimit))
            return false;
    }
    return true;
}

void ViewCullingJob(void *pvJobData)
{
    SViewJobData &data = *static_cast<SViewJobData *>(pvJobData);
    {
        CAllocStackFrame frame;
        CScratchAry<SVisiblePart> apart(kcPartReserve);
        const CAry<CGlobSet *> &apinst = g_modelInstanceList.m_apinst;
        const int cInst = apinst.C();
        for (;;) {
            const int iFirst = data.iNext.fetch_add(kcInstanceClaim, std::memory_order_relaxed);
            if (iFirst >= cInst)
                break;
            const int iEnd = iFirst + kcInstanceClaim < cInst ? iFirst + kcInstanceClaim : cInst;
            for (int i = iFirst; i < iEnd; ++i)
                FCullInstance(data, apinst[i], &apart);
        }
        if (apart.C() > 0) {
            CDrawList dl;
            dl.Init(data.pview);
            switch (data.viewKind) {
            case 1:
            case 2:
            case 3:
            case 10:
            case 12:
                SubmitVisiblePartsForSlot(&dl, kpassSlotShared, apart.begin(), apart.C());
                break;
            case 4:
            case 5:
                SubmitVisiblePartsForSlot(&dl, data.pview->m_passSlot, apart.begin(), apart.C());
                break;
            default:
                SubmitVisibleParts(&dl, apart.begin(), apart.C());
                break;
            }
            dl.Flush(data.pview);
        }
    }
    // Copied first: the last release may let the owner reuse the record.
    CJobDependency *apdep[SViewJobData::s_cDependencyMax];
    const int cDep = data.cDep < SViewJobData::s_cDependencyMax ? data.cDep : SViewJobData::s_cDependencyMax;
    for (int i = 0; i < cDep; ++i)
        apdep[i] = data.apdep[i];
    for (int i = 0; i < cDep; ++i)
        apdep[i]->Release();
}
