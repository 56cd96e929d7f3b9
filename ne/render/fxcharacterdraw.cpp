#include "ne/camera/view.h"
#include "ne/environ/renderparams.h"
#include "ne/math/bounds.h"
#include "ne/render/drawlist.h"
#include "ne/render/fxcharacter.h"
#include "ne/render/fxfile.h"
#include "ne/render/glob.h"
#include "ne/render/shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kfGlobVelocity = 0x400; // the glob's draws always write motion vectors
constexpr int32_t kanimkFurLength = 37;
constexpr int kirpSwordGlintHdrBrightness = 300;
constexpr float kflHairDetailSizeSq = 250000.0f;
constexpr float kflSkinDetailSizeSq = 90000.0f;

// What the routines share: the slot drawn, its effect and the two velocity answers.
struct SCharacterDraw
{
    CDrawList *pdl;
    CGlobSet *pinst;
    const CGlobSet::SGlobSlot *pslot;
    const SFxFile *pfile;
    bool fVelocityInstance; // the instance's own answer
    bool fVelocity;         // that, or the glob's flag

    CFx *PFx(int ipass) const { return pfile->PFxForPass(ipass); }
    // Adds the technique of a pass; a pass the effect lacks adds nothing.
    CFx *Add(int ipass, float flParam = 0.0f) const
    {
        CFx *pfx = PFx(ipass);
        if (pfx)
            pdl->AddItem(pfx, pinst, pslot, flParam);
        return pfx;
    }
};

bool FBeginDraw(CDrawList *pdl, CGlobSet *pinst, const void *pdraw, SCharacterDraw *pcd)
{
    const auto *pslot = static_cast<const CGlobSet::SGlobSlot *>(pdraw);
    if (!pdl || !pinst || !pslot || !pslot->pshader || !pslot->pshader->m_pfxfile)
        return false;
    pcd->pdl = pdl;
    pcd->pinst = pinst;
    pcd->pslot = pslot;
    pcd->pfile = static_cast<const SFxFile *>(pslot->pshader->m_pfxfile);
    pcd->fVelocityInstance = pinst->FWantsVelocity(pslot);
    pcd->fVelocity = pcd->fVelocityInstance || (pslot->pglob && (pslot->pglob->m_grf & kfGlobVelocity));
    return true;
}

// The projected size test of the detail passes: the camera's distance to the glob's box in the
// world, times the view's projection scale, squared, against the limit.
bool FNearForDetail(const CView *pview, const CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot, float flSizeSq)
{
    if (!pview || !pslot || !pslot->pglob)
        return false;
    const SGlob &glob = *pslot->pglob;
    const SAabb boxLocal = {{glob.m_aflMin[0], glob.m_aflMin[1], glob.m_aflMin[2], 1.0f},
                            {glob.m_aflMax[0], glob.m_aflMax[1], glob.m_aflMax[2], 1.0f}};
    SXform xform;
    InstanceWorldMatrix(pinst, &xform);
    SAabb box;
    SAabb::Transform(boxLocal, xform, box);
    const SVec4 &cam = pview->m_xformRender.row[3];
    const float dx = cam.x - std::clamp(cam.x, box.min.x, box.max.x);
    const float dy = cam.y - std::clamp(cam.y, box.min.y, box.max.y);
    const float dz = cam.z - std::clamp(cam.z, box.min.z, box.max.z);
    const float size = pview->m_sProjV * std::sqrt(dx * dx + dy * dy + dz * dz);
    return size * size < flSizeSq;
}

template <class TFx> const TFx *PFxAs(CFx *pfx, int32_t cid)
{
    return pfx && pfx->FIsOfClass(cid) ? static_cast<const TFx *>(pfx) : nullptr;
}

// Hair in the local shadow views. The local-shadow manager keeps no shadow views of its own
// yet, so none is active and nothing is queued.
void QueueHairShadowViews(const SCharacterDraw &cd, CFx *pfxShadow)
{
    (void)cd;
    (void)pfxShadow;
}

} // namespace

bool CFxHairRuby::FNeedsDetail(const CView *pview, const CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot) const
{
    return m_fNearHair && FNearForDetail(pview, pinst, pslot, kflHairDetailSizeSq);
}

bool CFxSubsurface::FNeedsDetail(const CView *pview, const CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot) const
{
    return m_fSubsurfaceFeature && FNearForDetail(pview, pinst, pslot, kflSkinDetailSizeSq);
}

void DrawFurItem(CDrawList *pdl, CGlobSet *pinst, const void *pdraw)
{
    SCharacterDraw cd;
    if (!FBeginDraw(pdl, pinst, pdraw, &cd))
        return;
    for (int i = 0; i < cd.pfile->m_cPass; ++i) {
        if (cd.fVelocity && i == 0 && cd.PFx(17))
            cd.Add(17);
        else if (cd.fVelocity && i == 4 && cd.PFx(18))
            cd.Add(18);
        else
            cd.Add(i);
    }
    if (CFx *pfx16 = cd.PFx(16)) {
        float flLength = 0.0f;
        if (const void *pv = pfx16->PMaterialAnimData(cd.pslot->pshader, kanimkFurLength))
            std::memcpy(&flLength, pv, sizeof(flLength));
        cd.Add(16, flLength);
    }
    if (cd.PFx(11)) {
        if (!cd.fVelocityInstance)
            cd.Add(11);
    } else {
        cd.Add(cd.fVelocityInstance ? 10 : 9);
    }
}

void DrawHairItem(CDrawList *pdl, CGlobSet *pinst, const void *pdraw)
{
    SCharacterDraw cd;
    if (!FBeginDraw(pdl, pinst, pdraw, &cd))
        return;
    const int ipassBase = cd.fVelocity ? 16 : 0;
    const CFxHairRuby *pfxBase = PFxAs<CFxHairRuby>(cd.PFx(ipassBase), kcidFxHairRuby);
    if (pfxBase && pfxBase->FNeedsDetail(pdl->m_pview, pinst, cd.pslot)) {
        cd.Add(cd.fVelocity ? 17 : 9);
        cd.Add(10);
        cd.Add(12);
        cd.Add(cd.fVelocityInstance ? 14 : 13);
        const CFxHairRuby *pfx10 = PFxAs<CFxHairRuby>(cd.PFx(10), kcidFxHairRuby);
        if (pfx10 && pfx10->m_fShadowView)
            QueueHairShadowViews(cd, cd.PFx(11));
        return;
    }
    cd.Add(ipassBase);
    cd.Add(1);
    cd.Add(19);
}

void DrawSubsurfaceItem(CDrawList *pdl, CGlobSet *pinst, const void *pdraw)
{
    SCharacterDraw cd;
    if (!FBeginDraw(pdl, pinst, pdraw, &cd))
        return;
    const CFxSubsurface *pfx0 = PFxAs<CFxSubsurface>(cd.PFx(0), kcidFxSubsurface);
    if (pfx0 && pfx0->FNeedsDetail(pdl->m_pview, pinst, cd.pslot)) {
        cd.Add(1);
        cd.Add(2);
    } else {
        cd.Add(0);
    }
}

void DrawSwordItem(CDrawList *pdl, CGlobSet *pinst, const void *pdraw)
{
    SCharacterDraw cd;
    if (!FBeginDraw(pdl, pinst, pdraw, &cd))
        return;
    const CFxSwordMeta *pfx = PFxAs<CFxSwordMeta>(cd.Add(cd.fVelocity ? 25 : 0), kcidFxSwordMeta);
    if (pfx && pfx->m_fGlowPass && g_renderParams.blockFrame.m_arow[kirpSwordGlintHdrBrightness].value.fl > 0.0f)
        cd.Add(1);
}
