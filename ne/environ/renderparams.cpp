#include "ne/environ/renderparams.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/camera/view.h"
#include "ne/core/ptrset.h"
#include "ne/math/quat.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/render/ndcrect.h"
#include "ne/ui/ui.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// Bit n: mode n allowed, per kind.
constexpr uint32_t kamaskModeOfKind[] = {0xf, 0x1f, 0x1, 0x1, 0xf, 0xf};
constexpr rtweakblend kamodeDefaultOfKind[] = {RTWEAKBLEND_Lerp, RTWEAKBLEND_Lerp, RTWEAKBLEND_Step,
                                               RTWEAKBLEND_Step, RTWEAKBLEND_Lerp, RTWEAKBLEND_Lerp};

constexpr SVec4 kvecDirectionalOverrideStatic = {0.0f, 45.0f, 45.0f, 45.0f};
constexpr float kdistNearClipMin = 1.0f;
constexpr float kdepthFocusTwoObjectsMin = 100.0f; // focus depth once two objects count
constexpr float kflOverlayOpacityMin = 1e-10f;
constexpr float kcyUiCanvas = 1080.0f; // height of the UI canvas in its own units

int DefaultModeOfRow(int iRow)
{
    return iRow == kiRenderParamWindDirection ? RTWEAKBLEND_Slerp
                                              : kamodeDefaultOfKind[CRenderParamBlock::s_adefault[iRow].kind];
}

// World position of an object's bone: the palette entry of solved objects, else the world
// matrix of transform objects. False for an object without a transform.
bool FBonePosition(CLo *plo, int iBone, SVec4 *ppos)
{
    if (const CXoSolve *pxos = PXoSolve(plo)) {
        *ppos = pxos->PaletteEntry(iBone).row[3];
        return true;
    }
    if (const CXo *pxo = PXo(plo)) {
        SXform xform;
        *ppos = pxo->GetMatWorld(xform).row[3];
        return true;
    }
    return false;
}

// The rows of the default table, built once: the resolve starts from a copy of them.
const SRenderParamRow *PrgrowDefault()
{
    static const struct SDefaultRows
    {
        SRenderParamRow arow[kcRenderParamRow];
        SDefaultRows()
        {
            for (int i = 0; i < kcRenderParamRow; ++i)
                CRenderParamBlock::FillRowDefault(&arow[i], i, true);
        }
    } s_rows;
    return s_rows.arow;
}

// Ascending priority, then ascending activation: later blocks blend last and win.
bool FBlendsBefore(const CRenderParamBlock *pa, const CRenderParamBlock *pb)
{
    if (pa->m_rtwkpri != pb->m_rtwkpri)
        return pa->m_rtwkpri < pb->m_rtwkpri;
    return pa->m_nActivation < pb->m_nActivation;
}

// Writes the depth of the farthest tracked object in front of the view into the target
// block's focus row; from two objects on the focus is at least 100.
void UpdateTrackedFocus(const CRenderParamTrackList &tracklist, const CView &view)
{
    const SVec4 posView = view.m_xformWorld.row[3];
    const SVec4 vecForward = WithW(view.m_xformWorld.row[0], 0.0f);
    float depth = -FLT_MAX;
    int cCounted = 0;
    for (int i = 0; i < tracklist.m_cEntry; ++i) {
        const CRenderParamTrackList::SEntry &entry = tracklist.m_aentry[i];
        SVec4 pos;
        CLo *plo = PLoFromBasic(entry.pbasic);
        if (!plo || !FBonePosition(plo, entry.iBone, &pos))
            continue;
        depth = std::max(depth, Dot3(pos - posView, vecForward));
        if (++cCounted >= 2)
            depth = std::max(depth, kdepthFocusTwoObjectsMin);
    }
    if (cCounted == 0)
        return;
    SRenderParamRow &row = tracklist.m_pblockTarget->m_arow[RTWK_DofFocusDepth];
    row.value.fl = depth;
    row.fSet = 1;
}

int32_t RoundHalfAway(float x)
{
    return x >= 0.0f ? int32_t(x + 0.5f) : int32_t(x - 0.5f);
}

// The accumulator's direction turned toward the layer's by the fraction t of the shortest
// rotation between them: a unit vector.
SVec4 SlerpDirection(const SVec4 &current, const SVec4 &target, float t)
{
    const SVec4 from = Normalize(WithW(current, 0.0f), g_vecXAxis);
    const SVec4 to = Normalize(WithW(target, 0.0f), g_vecXAxis);
    SQuat q, qPart;
    QuatBetweenVectors(q, from, to);
    QuatSlerp(qPart, g_quatIdentity, q, VecSplat(t));
    return QuatRotate(qPart, from);
}

} // namespace

float BlendParamFloat(float current, float target, float t, int mode)
{
    const float lerp = current + (target - current) * t;
    switch (mode) {
    case RTWEAKBLEND_Step:
        return t > 0.0f ? target : current;
    case RTWEAKBLEND_Lerp:
    case RTWEAKBLEND_Slerp:
        return lerp;
    case RTWEAKBLEND_LerpMin:
        return lerp < current ? lerp : current;
    case RTWEAKBLEND_LerpMax:
        return lerp > current ? lerp : current;
    default:
        return current;
    }
}

bool FMaskTableBit(int kind, int mode)
{
    if (kind < 0 || kind > RPKIND_Int || mode < 0 || mode > RTWEAKBLEND_Slerp)
        return false;
    return (kamaskModeOfKind[kind] >> mode) & 1;
}

SRenderParamState g_renderParams;
int32_t g_nRenderParamActivation = 0;

CRenderParamBlock::CRenderParamBlock()
{
    for (int i = 0; i < kcRenderParamRow; ++i)
        FillRowDefault(&m_arow[i], i, false);
}

void CRenderParamBlock::Destroy()
{
    // Also a block listed without a weight (as one is at start-up): the list must not keep a
    // dead block.
    SRenderParamState &state = g_renderParams;
    for (int i = 0; i < state.cActive; ++i) {
        if (state.apblockActive[i] != this)
            continue;
        std::copy(state.apblockActive + i + 1, state.apblockActive + state.cActive, state.apblockActive + i);
        state.apblockActive[--state.cActive] = nullptr;
        break;
    }
    m_w = 0.0f;
    SetTrackedRef(&m_pbasicOwner, nullptr);
    SetTrackList(nullptr);
}

void CRenderParamBlock::SetWeight(float w)
{
    const float wOld = m_w;
    m_w = w;
    SRenderParamState &state = g_renderParams;
    if (w > 0.0f && !(wOld > 0.0f)) {
        m_nActivation = g_nRenderParamActivation++;
        if (std::find(state.apblockActive, state.apblockActive + state.cActive, this) !=
            state.apblockActive + state.cActive)
            return;
        if (state.cActive >= kcRenderParamBlockActiveMax) {
            // The list is fixed; the block stays out and counts as inactive.
            qv::LogChannel("Render",
                           "CRenderParamBlock::SetWeight: %d blocks already active; block refused\n",
                           kcRenderParamBlockActiveMax);
            m_w = 0.0f;
            return;
        }
        state.apblockActive[state.cActive++] = this;
    } else if (!(w > 0.0f) && wOld > 0.0f) {
        CRenderParamBlock **ppblockEnd = state.apblockActive + state.cActive;
        CRenderParamBlock **ppblock = std::find(state.apblockActive, ppblockEnd, this);
        if (ppblock != ppblockEnd) {
            std::copy(ppblock + 1, ppblockEnd, ppblock);
            state.apblockActive[--state.cActive] = nullptr;
        }
    }
}

void CRenderParamBlock::ApplyRows(const SRenderParamRow *arow, int cRow)
{
    for (int i = 0; i < cRow; ++i) {
        const SRenderParamRow &rowSrc = arow[i];
        if (rowSrc.iRow < 0 || rowSrc.iRow >= kcRenderParamRow)
            continue;
        SRenderParamRow &row = m_arow[rowSrc.iRow];
        row = rowSrc;
        // Data may claim any kind and mode; the row's layout is the table's.
        row.kind = s_adefault[rowSrc.iRow].kind;
        if (!FMaskTableBit(row.kind, row.mode))
            row.mode = DefaultModeOfRow(rowSrc.iRow);
        row.abZero[0] = row.abZero[1] = row.abZero[2] = 0;
    }
}

void CRenderParamBlock::ResetRows(int group, bool fKeepDefaults)
{
    for (int i = 0; i < kcRenderParamRow; ++i) {
        if (group == -1 || s_adefault[i].group == group)
            FillRowDefault(&m_arow[i], i, fKeepDefaults);
    }
}

void CRenderParamBlock::SetAllRowsSet(bool fSet)
{
    for (int i = 0; i < kcRenderParamRow; ++i) {
        if (!(s_adefault[i].grfRow & kgrfRenderParamRowOverride))
            m_arow[i].fSet = fSet ? 1 : 0;
    }
}

void CRenderParamBlock::SetOwner(CLo *plo, int iBone)
{
    SetTrackedRef(&m_pbasicOwner, static_cast<CBasic *>(plo));
    m_iBoneOwner = iBone;
}

void CRenderParamBlock::SetTrackList(CRenderParamTrackList *ptracklist)
{
    if (ptracklist)
        ptracklist->AddRef();
    if (m_ptracklist)
        m_ptracklist->Release();
    m_ptracklist = ptracklist;
}

void CRenderParamBlock::SetOwnerScreenRows()
{
    CLo *plo = PLoFromBasic(m_pbasicOwner);
    SVec4 pos;
    if (!plo || !FBonePosition(plo, m_iBoneOwner, &pos))
        return;
    SVec4 posScreen;
    const int32_t cid = plo->ClassId();
    if (cid >= kcidUi && cid <= kcidUiLast && !static_cast<const CUi *>(plo)->DRAW_IN_WORLD_SPACE) {
        // A screen element sits on a 1080-unit-high canvas centred on the output.
        const float cx = float(std::max(1, g_sizeBackBuffer.cx));
        const float cy = float(std::max(1, g_sizeBackBuffer.cy));
        posScreen = {2.0f * pos.x / (kcyUiCanvas * cx / cy), 2.0f * pos.y / kcyUiCanvas, pos.z, pos.w};
    } else {
        const CView *pview = g_worldmgr.PCurrentView();
        if (!pview)
            return;
        posScreen = pview->ProjectToScreen(WithW(pos, 1.0f));
    }
    for (const int iRow : {RTWK_RadialBlurCenter, RTWK_RadialContrastCenter, RTWK_RadialBrightnessCenter}) {
        m_arow[iRow].value.vec = posScreen;
        m_arow[iRow].fSet = 1;
    }
}

void CRenderParamBlock::FillRowDefault(SRenderParamRow *prow, int iRow, bool fKeepDefaults)
{
    if (iRow < 0 || iRow >= kcRenderParamRow)
        return;
    const SRenderParamDefault &def = s_adefault[iRow];
    prow->iRow = iRow;
    prow->kind = def.kind;
    prow->mode = DefaultModeOfRow(iRow);
    switch (def.kind) {
    case RPKIND_Float:
        prow->value.fl = def.afl[0];
        break;
    case RPKIND_Int:
        prow->value.n = int32_t(def.afl[0]);
        break;
    case RPKIND_Bool:
        prow->value.f = def.afl[0] != 0.0f ? 1 : 0;
        break;
    case RPKIND_Oid:
        prow->value.oid = 0;
        break;
    default: // vector and colour: x, y, z with w = z
        prow->value.vec = {def.afl[0], def.afl[1], def.afl[2], def.afl[2]};
        break;
    }
    prow->fSet = fKeepDefaults && def.fHasDefault ? 1 : 0;
}

void CRenderParamBlock::BlendRow(SRenderParamRow *pacc, const SRenderParamRow &rowLayer, float w)
{
    if (!rowLayer.fSet)
        return;
    if (!pacc->fSet) {
        *pacc = rowLayer;
        return;
    }
    const int mode = rowLayer.mode;
    switch (pacc->kind) {
    case RPKIND_Float:
        pacc->value.fl = BlendParamFloat(pacc->value.fl, rowLayer.value.fl, w, mode);
        break;
    case RPKIND_Int:
        pacc->value.n =
            RoundHalfAway(BlendParamFloat(float(pacc->value.n), float(rowLayer.value.n), w, mode));
        break;
    case RPKIND_Vector:
    case RPKIND_Rgb:
        if (mode == RTWEAKBLEND_Slerp) {
            pacc->value.vec = SlerpDirection(pacc->value.vec, rowLayer.value.vec, w);
        } else {
            float *pfl = &pacc->value.vec.x;
            const float *pflLayer = &rowLayer.value.vec.x;
            for (int i = 0; i < 4; ++i)
                pfl[i] = BlendParamFloat(pfl[i], pflLayer[i], w, mode);
        }
        break;
    default: // bool and object ids step whatever the mode
        if (w > 0.0f)
            std::memcpy(pacc->value.ab, rowLayer.value.ab, sizeof(pacc->value.ab));
        break;
    }
    pacc->fSet = 1;
}

void ResolveFrameRenderParams()
{
    SRenderParamState &state = g_renderParams;
    CRenderParamBlock blockScratch;
    std::memcpy(blockScratch.m_arow, PrgrowDefault(), sizeof(blockScratch.m_arow));
    if (!state.ENABLE_DYNAMIC_TOD) {
        SRenderParamRow &row = blockScratch.m_arow[RTWK_DirectionalOverride];
        row.value.vec = kvecDirectionalOverrideStatic;
        row.fSet = 1;
    }

    // Insertion sort: the list is short and mostly sorted from the previous frame.
    for (int i = 1; i < state.cActive; ++i) {
        CRenderParamBlock *pblock = state.apblockActive[i];
        int j = i;
        for (; j > 0 && FBlendsBefore(pblock, state.apblockActive[j - 1]); --j)
            state.apblockActive[j] = state.apblockActive[j - 1];
        state.apblockActive[j] = pblock;
    }

    const CView *pviewCur = g_worldmgr.PCurrentView();
    for (int i = 0; i < state.cActive; ++i) {
        CRenderParamBlock &block = *state.apblockActive[i];
        if (block.m_ptracklist && block.m_ptracklist->m_cEntry > 0 && pviewCur)
            UpdateTrackedFocus(*block.m_ptracklist, *pviewCur);
        block.SetOwnerScreenRows();
        for (int iRow = 0; iRow < kcRenderParamRow; ++iRow)
            CRenderParamBlock::BlendRow(&blockScratch.m_arow[iRow], block.m_arow[iRow], block.m_w);
    }

    std::memcpy(state.blockFrame.m_arow, blockScratch.m_arow, sizeof(blockScratch.m_arow));

    const SRenderParamRow &rowNear = state.blockFrame.m_arow[RTWK_NearClip];
    if (rowNear.fSet && g_worldmgr.m_pviewFirst)
        g_worldmgr.m_pviewFirst->SetNear(std::max(rowNear.value.fl, kdistNearClipMin));
}

SVec4 ComputeFrameOverlayColor()
{
    const SRenderParamRow *arow = g_renderParams.blockFrame.m_arow;
    const float desat = arow[RTWK_DesatUi].value.fl;
    const auto premultiplied = [desat](const SVec4 &color, float opacity) {
        const float lum = 0.2126f * color.x + 0.7152f * color.y + 0.0722f * color.z;
        const SVec4 c = color + (VecSplat(lum) - color) * desat;
        return SVec4{c.x * opacity, c.y * opacity, c.z * opacity, opacity};
    };
    const SVec4 first = premultiplied(arow[RTWK_OverlayColor].value.vec, arow[RTWK_OverlayOpacity].value.fl);
    const SVec4 second =
        premultiplied(arow[RTWK_OverlayColorNocturo].value.vec, arow[RTWK_OverlayOpacityNocturo].value.fl);
    const SVec4 result = first * (1.0f - second.w) + second;
    const float rDivide = 1.0f / std::max(result.w, kflOverlayOpacityMin);
    const auto clamp01 = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    return {clamp01(result.x * rDivide), clamp01(result.y * rDivide), clamp01(result.z * rDivide),
            clamp01(result.w)};
}
