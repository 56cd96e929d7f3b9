// Ground probes of solid objects and the motion their animation gives them.

#include "ne/anim/animset.h"
#include "ne/object/so.h"
#include "ne/phys/physshape.h"
#include "ne/world/worldmgr.h"

namespace {

// The probe reaches 50 units above the start and 50 below it.
constexpr SVec4 kextentsGroundProbe = {-50.0f, 50.0f, 50.0f, 50.0f};
// A shape whose category carries this bit is thin cover over the real ground: the probe looks
// again beneath it.
constexpr uint32_t kfCategoryProbeBeneath = 0x4;

struct SGroundFilterContext
{
    const CPhysSet *pphyssetOwn;
    bool fSkipCover;
};

bool FGroundShape(void *pvContext, const SPhysShape *pshape)
{
    const auto *pctx = static_cast<const SGroundFilterContext *>(pvContext);
    if (pshape->pset == pctx->pphyssetOwn)
        return false;
    return !(pctx->fSkipCover && (pshape->pdata->grfCategory & kfCategoryProbeBeneath));
}

} // namespace

void CSo::GetAnimMotion(SVec4 *pvel, SVec4 *pangvel) const
{
    if (m_pAnimSet) {
        m_pAnimSet->GetMotion(pvel, pangvel);
        return;
    }
    *pvel = g_vecZero;
    *pangvel = g_vecZero;
}

void CSo::SnapToGround()
{
    SVec4 pos;
    if (g_worldmgr.m_xp.CastVerticalProbeUnbounded(GetPosWorld(), &pos))
        SetPosWorld(pos);
}

void CSo::ProbeGroundBelowBone(int iBone, SVec4 *ppos, SVec4 *pnormal, int32_t *pmaterial) const
{
    const SVec4 posStart = WithW(PaletteEntry(iBone).row[3], 1.0f);
    SGroundFilterContext ctx = {&m_physSet, false};
    const SPhysShapeFilter filterGround = {FGroundShape, &ctx};
    SVec4 pos = posStart, normal = {0, 0, 1, 0};
    const SPhysShape *pshape = nullptr;
    int32_t material = -1;
    if (g_worldmgr.m_xp.CastVerticalProbe(posStart, kextentsGroundProbe, &pos, &pshape, &normal, &material,
                                          &filterGround) &&
        pshape && (pshape->pdata->grfCategory & kfCategoryProbeBeneath)) {
        SGroundFilterContext ctxBeneath = {&m_physSet, true};
        const SPhysShapeFilter filterBeneath = {FGroundShape, &ctxBeneath};
        SVec4 posBeneath, normalBeneath;
        if (g_worldmgr.m_xp.CastVerticalProbe(posStart, kextentsGroundProbe, &posBeneath, nullptr,
                                              &normalBeneath, nullptr, &filterBeneath)) {
            pos = posBeneath;
            normal = normalBeneath;
        }
    }
    if (ppos)
        *ppos = pos;
    if (pnormal)
        *pnormal = normal;
    if (pmaterial)
        *pmaterial = material;
}

bool CSo::FIsNearGround(const SVec4 &lmdz) const
{
    SGroundFilterContext ctx = {&m_physSet, false};
    const SPhysShapeFilter filter = {FGroundShape, &ctx};
    return g_worldmgr.m_xp.CastVerticalProbe(GetPosWorld(), lmdz, nullptr, nullptr, nullptr, nullptr,
                                             &filter);
}
