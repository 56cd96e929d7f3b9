#include "ne/render/fxcharacter.h"

#include "ne/camera/view.h"
#include "ne/render/commandcontext.h"
#include "ne/render/effecttime.h"
#include "ne/render/fxobjectclass.h"
#include "ne/render/passkinds.h"
#include "ne/render/renderstate.h"
#include "ne/render/renderview.h"

#include <cstring>
#include <initializer_list>

QM_DEFINE_FX_CLASS(CFxCloth, kcidFxCloth)
QM_DEFINE_FX_CLASS(CFxFurMeta, kcidFxFurMeta)
QM_DEFINE_FX_CLASS(CFxHairRuby, kcidFxHairRuby)
QM_DEFINE_FX_CLASS(CFxSubsurface, kcidFxSubsurface)
QM_DEFINE_FX_CLASS(CFxSwordMeta, kcidFxSwordMeta)

namespace {

constexpr uint8_t kstageShared = 3;
constexpr int32_t ktechkNoDraw = 29; // drawn with the state its pass set
constexpr uint32_t kpasskNoOverrides = 27;

void ClearStencil(CFx *pfx)
{
    pfx->m_bStencilRef = 0;
    pfx->m_bStencilWriteMask = 0;
}

constexpr int32_t kcmpEqual = 1;
constexpr int32_t kcmpNotEqual = 2;
constexpr int32_t kcmpGreaterEqual = 3;
constexpr int32_t kcmpAlways = 6;
constexpr uint32_t kstencilopKeep = 0;
constexpr uint32_t kstencilopReplace = 4;
constexpr int32_t kblendOne = 1;
constexpr int32_t kblendInvSrcAlpha = 5;

// Source plus destination, as the additive passes draw.
constexpr SBlendDesc s_blendAdd = {1, 0, {}, kblendOne, kblendOne, 0, 0, 0, 0};
constexpr SBlendDesc s_blendOff = {};

const CView *PViewOfRun(const SItemRun *prun)
{
    return prun->pview ? prun->pview->m_pview : nullptr;
}

void WriteFloats(CCommandContext *pctx, int16_t slot, std::initializer_list<float> lfl)
{
    if (slot >= 0)
        pctx->SetContextConstFloats(uint32_t(slot), lfl.begin(), uint32_t(lfl.size()));
}

// The pending depth-stencil with the depth write and comparison changed.
void SetDepthWrite(CCommandContext *pctx, int32_t depthWrite, int32_t cmpDepth)
{
    SDepthStencilState ds = pctx->m_rsPending.depthStencil;
    ds.depthWrite = depthWrite;
    ds.cmpDepth = cmpDepth;
    SetPendingDepthStencil(pctx, ds);
}

// Additive drawing over the depth already laid down, then back to plain drawing.
bool DrawAdditive(CFxObject *pfx, SItemRun *prun, int32_t cmpDepth)
{
    CCommandContext *pctx = prun->pctx;
    SetPendingBlend(pctx, s_blendAdd);
    SetDepthWrite(pctx, 0, cmpDepth);
    const bool fDrawn = pfx->CFxObject::ApplyRenderState(prun);
    SetPendingBlend(pctx, s_blendOff);
    SetDepthWrite(pctx, 1, kcmpGreaterEqual);
    return fDrawn;
}

} // namespace

void CFxCloth::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    switch (TechniqueKind()) {
    case 1:
        m_passk = 33;
        break;
    case ktechkNoDraw:
        m_passk = kpasskNoOverrides;
        break;
    case 0:
        m_passk = FTechniqueVariant() ? 13 : 12;
        if ((FHasFeature(0) && FHasFeature(212)) || (FHasFeature(1) && FHasFeature(233)) ||
            (FHasFeature(2) && FHasFeature(234)) || FHasAnyFeature({221, 235, 240, 96, 51}))
            m_bStencilRef = 8;
        if (FAnyObjectFeature(m_agrfFeature))
            SetPrevFrameFlag();
        break;
    default:
        break;
    }
}

void CFxFurMeta::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    constexpr uint8_t kbStencilFur = 0x44;
    switch (TechniqueKind()) {
    case 0:
        m_passk = 6;
        if (FHasFeature(433))
            m_bStencilRef |= kbStencilFur;
        break;
    case 1:
        m_passk = 21;
        break;
    case 2:
        m_passk = 42;
        ClearStencil(this);
        break;
    case 4:
        m_passk = 6;
        m_bStencilRef |= kbStencilFur;
        m_fShells = true;
        break;
    case 9:
        m_passk = 44;
        ClearStencil(this);
        m_fShells = true;
        break;
    case 10:
        m_passk = 45;
        SetPrevFrameFlag();
        m_fShells = true;
        ClearStencil(this);
        break;
    case 11:
        m_passk = 20;
        SetPrevFrameFlag();
        m_fShells = true;
        break;
    case 16:
        m_passk = 43;
        m_fShells = true;
        break;
    case 17:
        m_passk = 9;
        if (FHasFeature(433))
            m_bStencilRef |= kbStencilFur;
        break;
    case 18:
        m_passk = 9;
        m_bStencilRef |= kbStencilFur;
        m_fShells = true;
        break;
    case ktechkNoDraw:
        m_passk = kpasskNoOverrides;
        break;
    default:
        break;
    }
    FindParamSlot(0x618508e6d3575356, &m_slotViewForward);
    FindParamSlot(0x826a95666ac30692, &m_slotDepthLinear);
    FindParamSlot(0x7923bf405e314577, &m_slotTargetSize);
    FindParamSlot(0xea6161b1f15a2e25, &m_slotJitterA);
    FindParamSlot(0xea6161b1f15a2b07, &m_slotJitterB);
    FindTextureRegister(kstageShared, 0x29c702a201c39227, &m_texTarget);
    FindTextureRegister(kstageShared, 0x29c702a1cfe76b7c, &m_texScene);
    FindTextureRegister(kstageShared, 0x29c702a22d1e64fb, &m_texTableTarget);
}

CFxHairRuby::CFxHairRuby()
{
    m_shadowrecv.InitStencilStateDefaults();
}

void CFxHairRuby::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    constexpr uint8_t kbStencilHair = 12;
    switch (TechniqueKind()) {
    case 0:
    case 9:
    case 16:
    case 17:
        m_passk = TechniqueKind() >= 16 ? 9 : 6;
        m_bStencilRef = kbStencilHair;
        break;
    case 1:
        m_passk = 33;
        break;
    case 10:
    case 18:
        m_passk = 38;
        ClearStencil(this);
        m_fDrawTwice = FHasFeature(35);
        break;
    case 11:
        m_passk = 25;
        ClearStencil(this);
        break;
    case 12:
        m_passk = 39;
        ClearStencil(this);
        break;
    case 13:
        m_passk = 40;
        ClearStencil(this);
        break;
    case 14:
    case 19:
        m_passk = 40;
        SetPrevFrameFlag();
        ClearStencil(this);
        break;
    case ktechkNoDraw:
        m_passk = kpasskNoOverrides;
        break;
    default:
        break;
    }
    FindTextureRegister(kstageShared, 0xbb17f04bf3db2217, &m_texScene);
    FindParamSlot(0x1fe48deaf5fda7f8, &m_slotDofParams);
    FindParamSlot(0x11632a2d735261db, &m_slotConstPair);
    FindParamSlot(0x9c9b62e41b40807f, &m_slotDepthRemap);
    for (SLightingBinding &lightbind : m_alightbind)
        lightbind.Resolve(this);
    m_shadowrecv.Resolve(this);
    m_fNearHair = FHasFeature(84);
    m_fShadowView = FHasAnyFeature({85, 86, 88});
}

CFxSubsurface::CFxSubsurface()
{
    m_shadowrecv.InitStencilStateDefaults();
}

void CFxSubsurface::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    switch (TechniqueKind()) {
    case 0:
    case 1:
        m_passk = 12;
        if (FAnyObjectFeature(m_agrfFeature))
            SetPrevFrameFlag();
        if (TechniqueKind() == 1)
            m_bStencilRef = 8;
        break;
    case 2:
        m_passk = 33;
        break;
    case ktechkNoDraw:
        m_passk = kpasskNoOverrides;
        break;
    default:
        break;
    }
    m_shadowrecv.Resolve(this);
    FindParamSlot(0xca8b0a63f243112d, &m_slotDepthFade);
    FindParamSlot(0x121e91416000b718, &m_slotFarFade);
    FindParamSlot(0xbd321897aca8b49f, &m_slotTime);
    m_fSubsurfaceFeature = FHasAnyFeature({50, 58});
}

void CFxSwordMeta::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    static constexpr uint64_t s_ahashGlow[s_cGlowSlot] = {
        0x29c64155498be751, 0x29c58632ee197964, 0xfe60fa3d64,       0xfe60fa3d65,       0x618508e6d317d0b1,
        0xc736f2758c6055de, 0xd96b0a904af8d1a0, 0x308050d484a242a0, 0xd96b09b14bedba30,
    };
    switch (TechniqueKind()) {
    case 0:
    case 23:
        m_passk = FTechniqueVariant() ? 8 : 6;
        break;
    case 1:
        m_passk = 33;
        for (int i = 0; i < s_cGlowSlot; ++i)
            FindParamSlot(s_ahashGlow[i], &m_aslotGlow[i]);
        break;
    case 25:
        m_passk = FTechniqueVariant() ? 10 : 9;
        break;
    case ktechkNoDraw:
        m_passk = kpasskNoOverrides;
        break;
    default:
        break;
    }
    m_fGlowPass = FHasFeature(432);
}

bool CFxCloth::ApplyRenderState(SItemRun *prun)
{
    if (TechniqueKind() != 1)
        return CFxObject::ApplyRenderState(prun);
    return DrawAdditive(this, prun, kcmpEqual);
}

bool CFxFurMeta::ApplyRenderState(SItemRun *prun)
{
    CCommandContext *pctx = prun->pctx;
    const CView *pview = PViewOfRun(prun);
    const auto writeDepthLinear = [&] {
        if (pview) {
            const SVec4 lin = pview->GetDepthLinearization();
            WriteFloats(pctx, m_slotDepthLinear, {lin.x, lin.y});
        }
    };
    writeDepthLinear();
    switch (TechniqueKind()) {
    case 0:
    case 17:
    case ktechkNoDraw:
        WriteFloats(pctx, m_slotShellBase, {0.0f});
        WriteFloats(pctx, m_slotShellPower, {0.0f});
        break;
    case 1:
        WriteFloats(pctx, m_slotShellBase, {1.0f});
        WriteFloats(pctx, m_slotShellPower, {1.0f});
        break;
    case 2:
        WriteFloats(pctx, m_slotShellBase, {1.0f});
        WriteFloats(pctx, m_slotShellPower, {1.0f});
        writeDepthLinear();
        break;
    case 4:
    case 9:
    case 10:
    case 11:
    case 16:
    case 18:
        break;
    default:
        // A kind the fur shaders do not draw.
        return false;
    }
    return CFxObject::ApplyRenderState(prun);
}

bool CFxHairRuby::ApplyRenderState(SItemRun *prun)
{
    CCommandContext *pctx = prun->pctx;
    if (const CView *pview = PViewOfRun(prun)) {
        const SVec4 lin = pview->GetDepthLinearization();
        if (lin.y != 0.0f)
            WriteFloats(pctx, m_slotDepthRemap, {-lin.x / lin.y, 1.0f / lin.y});
    }
    WriteFloats(pctx, m_slotConstPair, {-0.5f, 2.0f});

    const SDepthStencilState dsSaved = pctx->m_rsPending.depthStencil;
    uint32_t aopSaved[3];
    std::memcpy(aopSaved, pctx->m_rsPending.aStencilOp, sizeof(aopSaved));
    const auto restoreDepthStencilAndOps = [&] {
        SetPendingDepthStencil(pctx, dsSaved);
        SetPendingStencilOps(pctx, aopSaved[0], aopSaved[1], aopSaved[2]);
    };
    // The saved state with the depth tested at greater or equal; a stencil comparison of -1
    // keeps the saved one.
    const auto setDepthTested = [&](int32_t depthWrite, int32_t cmpStencil, uint8_t fStencilTest) {
        SDepthStencilState ds = dsSaved;
        ds.fDepthTest = 1;
        ds.depthWrite = depthWrite;
        ds.cmpDepth = kcmpGreaterEqual;
        if (cmpStencil >= 0)
            ds.cmpStencil = cmpStencil;
        ds.fStencilTest = fStencilTest;
        SetPendingDepthStencil(pctx, ds);
    };
    // Depth tested and written, the stencil's hair bit marked wherever hair is drawn.
    const auto setMarkHair = [&] {
        setDepthTested(1, kcmpAlways, 1);
        SetPendingStencilOps(pctx, kstencilopKeep, kstencilopReplace, kstencilopKeep);
        SetPendingStencilWord(pctx, 0x800000);
    };

    const int32_t techk = TechniqueKind();
    bool fDrawn = false;
    switch (techk) {
    case 1:
    case ktechkNoDraw:
        SetDepthWrite(pctx, 0, kcmpEqual);
        fDrawn = CFxObject::ApplyRenderState(prun);
        if (techk == 1)
            SetPendingDepthStencil(pctx, dsSaved);
        break;
    case 11:
        setDepthTested(0, -1, 0);
        fDrawn = CFxObject::ApplyRenderState(prun);
        SetPendingDepthStencil(pctx, dsSaved);
        break;
    case 12:
        setDepthTested(0, kcmpNotEqual, 1);
        SetPendingStencilOps(pctx, kstencilopKeep, kstencilopReplace, kstencilopKeep);
        SetStencilWord(pctx, 0, 8, 8, 0);
        SetPendingBlend(pctx, {1, 0, {}, kblendOne, kblendInvSrcAlpha, 0, 0, 0, 0});
        fDrawn = CFxObject::ApplyRenderState(prun);
        restoreDepthStencilAndOps();
        SetPendingBlend(pctx, s_blendOff);
        break;
    case 13:
        setMarkHair();
        fDrawn = CFxObject::ApplyRenderState(prun);
        break;
    case 14:
    case 19:
        setMarkHair();
        fDrawn = CFxObject::ApplyRenderState(prun);
        restoreDepthStencilAndOps();
        break;
    default:
        fDrawn = CFxObject::ApplyRenderState(prun);
        break;
    }
    return fDrawn;
}

bool CFxSubsurface::ApplyRenderState(SItemRun *prun)
{
    CCommandContext *pctx = prun->pctx;
    if (const CView *pview = PViewOfRun(prun)) {
        const SVec4 fade = pview->GetDepthFadeParams(0.0f, 400.0f);
        WriteFloats(pctx, m_slotDepthFade, {fade.x, fade.y});
    }
    WriteFloats(pctx, m_slotTime, {EffectTimeSeconds()});
    if (TechniqueKind() != 2)
        return CFxObject::ApplyRenderState(prun);
    return DrawAdditive(this, prun, kcmpGreaterEqual);
}

bool CFxSwordMeta::ApplyRenderState(SItemRun *prun)
{
    if (TechniqueKind() != 1)
        return CFxObject::ApplyRenderState(prun);
    return DrawAdditive(this, prun, kcmpEqual);
}
