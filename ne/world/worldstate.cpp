#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/boot/platformidentity.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terrainfocus.h"
#include "ne/online/netconfig.h"
#include "ne/script/signalhub.h"
#include "ne/script/variant.h"
#include "ne/object/lolist.h"
#include "ne/object/objectimposters.h"
#include "ne/object/regionmap.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"

#include <algorithm>

// The world-state mode: which objects a world's definitions keep in the world (their world-state
// tag), from the game mode and the large-map variant.

uint8_t g_fLargeMap = 0;
int32_t g_featureLevel = -1;

namespace {

constexpr int32_t kcidWorldStateFirst = 2;
constexpr int32_t kcidWorldStateLast = 450;
constexpr int32_t kcidHero = 15;
constexpr int32_t kcidHorse = 16;
constexpr int32_t kResetLookLevel = 2;
constexpr float kdzProbeStart = 500.0f;
constexpr float kzProbeMin = -100000.0f;
constexpr float kzProbeMax = 100000.0f;
constexpr int32_t kenumFeatureLevel = 677;
constexpr int32_t kFeatureLevelDefault = 3;
constexpr uint64_t kakeyFeatureLevel[2] = {0x1ced3cba444334eeull, 0xd00e1f3c45437c10ull};

// A feature-level tunable: an enum value as it is; any other value means "on" (the default
// level) when its payload is not zero.
int32_t FeatureLevelTunable(uint64_t key)
{
    CVariant varDefault;
    varDefault.AssignEnum(kenumFeatureLevel, kFeatureLevelDefault);
    CVariant var;
    const CVariant &varValue = PNetConfigManager()->GetValue(CFGDK_Latest, key, varDefault, &var);
    if (FIsEnumType(varValue.TypeCode()))
        return varValue.GetInt();
    return varValue.payload ? kFeatureLevelDefault : 0;
}

// A hero or horse with the ground-snap option lands on the first surface below it.
void DropToGround(CWorldManager *pworld, CStep *pstep)
{
    if (!pstep->m_fGroundSnap)
        return;
    SVec4 pos = pstep->GetPosWorld();
    const SVec4 posProbe = {pos.x, pos.y, pos.z + kdzProbeStart, 1.0f};
    float azHit[8];
    const int cz = pworld->m_xp.CastVerticalProbe(posProbe, kzProbeMin, kzProbeMax, azHit, 8);
    for (int i = 0; i < cz; ++i) {
        if (azHit[i] > posProbe.z)
            continue;
        pos.z = azHit[i] + pstep->m_dzGround;
        pstep->SetPosWorld(pos);
        return;
    }
}

} // namespace

bool CWorldManager::FIsRemovedByWorldState(int32_t tag) const
{
    if (tag == -1)
        return false;
    if (tag == 0)
        return m_worldStateMode == 1;
    return m_worldStateMode != tag;
}

void CWorldManager::SetWorldStateVariant(uint8_t bVariant)
{
    m_bWorldStateVariant = bVariant;
    UpdateWorldStateMode();
}

void CWorldManager::UpdateWorldStateMode()
{
    int32_t mode = 0;
    if (FIsSagewindMode())
        mode = 1;
    else if (g_fLargeMap)
        mode = m_bWorldStateVariant ? 2 : 3;
    if (mode == m_worldStateMode)
        return;
    m_worldStateMode = mode;
    RefreshWorldState();
}

void CWorldManager::RefreshWorldState()
{
    if (m_pviewCur)
        m_pviewCur->RequestReset(kResetLookLevel, m_pviewCur->GetEuler());
    for (int32_t cid = kcidWorldStateFirst; cid <= kcidWorldStateLast; ++cid) {
        if (cid == kcidHero)
            continue;
        LoTypeList::Walk(PObjectListOfType(cid), [](CLo *plo) { plo->RefreshRemovedByWorldState(); });
    }
    for (int32_t cid : {kcidRegionMap, kcidObjectImposters})
        LoTypeList::Walk(PObjectListOfType(cid), [](CLo *plo) { static_cast<CSo *>(plo)->ApplyWorldStateGroups(); });
    m_xp.RefitTree();
    for (int32_t cid : {kcidHero, kcidHorse}) {
        LoTypeList::Walk(PObjectListOfType(cid), [this](CLo *plo) {
            CStep *pstep = static_cast<CStep *>(plo);
            DropToGround(this, pstep->PMountRidden());
            plo->RefreshRemovedByWorldState();
        });
    }
}

void CWorldManager::UpdateFeatureLevel()
{
    int32_t level = 0;
    if (FIsWindowsDesktop())
        level = std::min(FeatureLevelTunable(kakeyFeatureLevel[0]), FeatureLevelTunable(kakeyFeatureLevel[1]));
    if (level == m_featureLevel)
        return;
    m_featureLevel = level;
    g_featureLevel = level;
    FireSignalNoArgs(&g_signalhub, kSignalFeatureLevelChanged);
}

void CWorldManager::GetViewFocusPos(SVec4 *ppos) const
{
    const CView *pviewMain = m_pviewFirst;
    CLo *ploHero = g_pHero;
    if (ploHero && FIsSo(ploHero) && !(pviewMain && pviewMain->FIsCameraDetached())) {
        const int32_t cid = ploHero->ClassId();
        CLo *ploMoving = cid >= kcidStep && cid <= kcidStepLast ? static_cast<CStep *>(ploHero)->PMountRidden()
                                                                : ploHero;
        *ppos = static_cast<CSo *>(ploMoving)->GetPosWorld();
        return;
    }
    *ppos = pviewMain ? pviewMain->GetPos() : SVec4{};
}

void CWorldManager::GetFocusPos(SVec4 *ppos) const
{
    if (FTerrainFocusPos(ppos))
        return;
    GetViewFocusPos(ppos);
}

bool CWorldManager::FGetFocusPosIfLoaded(SVec4 *ppos) const
{
    // A warp that has not yet spawned its world has no focus to give.
    if (PLiveWarp() && !FIsWarpPastSpawn())
        return false;
    GetFocusPos(ppos);
    return true;
}
