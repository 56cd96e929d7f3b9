#include "ne/anim/animset.h"
#include "ne/file/texman.h"
#include "ne/nav/pathobstacle.h"
#include "ne/nav/systemicbinding.h"
#include "ne/object/daygroupcontroller.h"
#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/object/transformpass.h"
#include "ne/render/globset.h"
#include "ne/render/modelinstancelist.h"
#include "ne/scene/texturesetbinding.h"
#include "ne/traverse/traversal.h"
#include "ne/world/worldmgr.h"

#include <vector>

namespace {

constexpr int32_t kcidUiFirst = 45;
constexpr int32_t kcidUiLast = 78;
constexpr uint32_t kgrfPassModel = 0x405;
constexpr uint32_t kgrfPassModelAlt = 0x2aa;
constexpr uint32_t kgrfPassParts = 0x2800;
constexpr uint8_t kStreamHoldStep = 0x08;
constexpr uint8_t kLevelRefStep = 64;

template <class T> void NotifyPresent(T *p, bool fPresent)
{
    if (!p)
        return;
    if (fPresent)
        p->Present();
    else
        p->Gone();
}

// The animation set runs while the object is in the world.
void RefreshAnimActivity(CSo *pso)
{
    if (!pso->m_pAnimSet)
        return;
    if (pso->FAdded())
        pso->m_pAnimSet->Activate();
    else
        pso->m_pAnimSet->Deactivate();
}

} // namespace

void CSoDrawHook::Submit(void *pctx)
{
    CGlobSet *pinst = m_pso->m_pModelInstance;
    if (!pinst)
        return;
    switch (m_kind) {
    case DRAWHOOKK_Model:
        pinst->Submit(pctx, 0);
        break;
    case DRAWHOOKK_ModelAlt:
        pinst->Submit(pctx, 2);
        break;
    case DRAWHOOKK_Parts:
        pinst->SubmitParts(pctx);
        break;
    }
}

void CSo::RefreshAdded()
{
    const bool fAddable = FIsAddable();
    if (fAddable && !FAdded()) {
        m_bFlags |= kfLoAdded;
        OnAdd();
    }
    LoSiblings::Walk(&m_lolistChild, [](CLo *ploChild) {
        if (!ploChild->FHeld())
            ploChild->RefreshAdded();
    });
    if (!fAddable && FAdded()) {
        m_bFlags &= uint8_t(~kfLoAdded);
        OnRemove();
    }
}

void CSo::RefreshStreamQueue()
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst)
        return;
    const bool fWanted = !FDestroying() &&
                         (FAdded() || (pinst->m_bDisplay & kfDisplayStreamHoldEff) || pinst->m_fStreamAlways);
    if (fWanted == (pinst->m_iQueue >= 0))
        return;
    if (fWanted)
        g_texman.AddPoseInstance(this);
    else
        g_texman.RemovePoseInstance(this);
}

void CSo::RefreshRenderPath()
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst || (pinst->m_bRenderState & kfRenderStateFrozen))
        return;
    // An object with effects is drawn through its hook, outside the batches.
    const bool fEffects = m_wispenList.m_pFirst || m_outlineList.m_pFirst;
    if (fEffects)
        pinst->m_bRenderState |= kfRenderStateEffects;
    else
        pinst->m_bRenderState &= uint8_t(~kfRenderStateEffects);
    const bool fBatched = FAdded() && !fEffects;
    if (pinst->m_kind == 1 || pinst->m_kind == 2) {
        if (fBatched && pinst->m_iList < 0)
            g_modelInstanceList.Add(pinst);
        else if (!fBatched && pinst->m_iList >= 0)
            g_modelInstanceList.Remove(pinst);
    }
    pinst->m_bRenderState &= uint8_t(~kfRenderStateDirty);
    RefreshDrawHooks();
}

void CSo::RefreshDrawHooks()
{
    const CGlobSet *pinst = m_pModelInstance;
    const bool fWanted =
        pinst && FAdded() &&
        (pinst->m_kind == 0 || (pinst->m_bRenderState & (kfRenderStateEffects | kfRenderStateForcedHooks))) &&
        FIsActive();
    if (!fWanted) {
        m_hookModel.Unregister();
        m_hookModelAlt.Unregister();
        m_hookParts.Unregister();
        return;
    }
    // A hook stays registered when its pass bit later goes, until hooks are no longer wanted.
    const uint32_t grfPass = pinst->m_grfPassMask;
    const int32_t cid = ClassId();
    if ((cid >= kcidUiFirst && cid <= kcidUiLast) || (grfPass & kgrfPassModel))
        m_hookModel.Register(&g_apDrawHookModel);
    if (grfPass & kgrfPassModelAlt)
        m_hookModelAlt.Register(&g_apDrawHookModelAlt);
    if (grfPass & kgrfPassParts)
        m_hookParts.Register(&g_apDrawHookParts);
}

void CSo::RefreshDisplayBits()
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst)
        return;
    const uint8_t bOld = pinst->m_bDisplay;
    uint8_t b = bOld & uint8_t(~(kfDisplayStreamPriorityEff | kfDisplayStreamHoldEff));
    if (b & kfDisplayStreamPriority)
        b |= kfDisplayStreamPriorityEff;
    if (b & kfDisplayStreamHoldMask)
        b |= kfDisplayStreamHoldEff;
    if (FIsSo(m_pParent)) {
        if (const CGlobSet *pinstParent = static_cast<CSo *>(m_pParent)->m_pModelInstance)
            b |= pinstParent->m_bDisplay & (kfDisplayStreamPriorityEff | kfDisplayStreamHoldEff);
    }
    pinst->m_bDisplay = b;
    if ((b ^ bOld) & kfDisplayStreamHoldEff)
        RefreshStreamQueue();
    g_texman.UpdateInstance(pinst);
}

void CSo::RefreshDisplayBitsTree()
{
    WalkSoTree(this, [](CSo *pso) { pso->RefreshDisplayBits(); });
}

void CSo::PushStreamHold()
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst)
        return;
    // The 2-bit counter wraps from 3 to 0.
    const uint8_t c =
        uint8_t(((pinst->m_bDisplay & kfDisplayStreamHoldMask) + kStreamHoldStep) & kfDisplayStreamHoldMask);
    pinst->m_bDisplay = uint8_t((pinst->m_bDisplay & ~kfDisplayStreamHoldMask) | c);
    if (c == kStreamHoldStep)
        RefreshDisplayBitsTree();
}

void CSo::PopStreamHold()
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst || !(pinst->m_bDisplay & kfDisplayStreamHoldMask))
        return;
    pinst->m_bDisplay = uint8_t(pinst->m_bDisplay - kStreamHoldStep);
    if (!(pinst->m_bDisplay & kfDisplayStreamHoldMask))
        RefreshDisplayBitsTree();
}

void CSo::SetStreamPriority(bool fPriority)
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst || fPriority == ((pinst->m_bDisplay & kfDisplayStreamPriority) != 0))
        return;
    pinst->m_bDisplay ^= kfDisplayStreamPriority;
    RefreshDisplayBitsTree();
}

void CSo::SetHighDetail(bool fHighDetail)
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst || fHighDetail == ((pinst->m_bDisplay & kfDisplayHighDetail) != 0))
        return;
    pinst->m_bDisplay ^= kfDisplayHighDetail;
    g_texman.UpdateInstance(pinst);
}

void CSo::SetAlwaysStream(bool fAlways)
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst || fAlways == pinst->m_fStreamAlways)
        return;
    pinst->m_fStreamAlways = fAlways;
    RefreshStreamQueue();
}

void CSo::AddLevelReference()
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst)
        return;
    pinst->m_bDisplay2 = uint8_t(pinst->m_bDisplay2 + kLevelRefStep);
    if (int8_t(pinst->m_bDisplay2) >= kLevelRefStep)
        g_texman.UpdateInstance(pinst);
}

void CSo::ReleaseLevelReference()
{
    CGlobSet *pinst = m_pModelInstance;
    if (!pinst || pinst->m_bDisplay2 < kLevelRefStep)
        return;
    pinst->m_bDisplay2 = uint8_t(pinst->m_bDisplay2 - kLevelRefStep);
    if (pinst->m_bDisplay2 < kLevelRefStep)
        g_texman.UpdateInstance(pinst);
}

void CSo::SetTextureScaleImportance(float importance)
{
    if (!(importance >= 1 && importance <= 100))
        return;
    m_invTextureImportance = 1.0f / importance;
    if (m_pModelInstance)
        g_texman.UpdateInstance(m_pModelInstance);
}

void CSo::OnAdd()
{
    CXoSolve::OnAdd();
    RefreshSplitPosition();
    m_posBasePrev = m_posBase;
    m_posOffsetPrev = m_posOffset;
    if (m_pTextureSets)
        m_pTextureSets->Enable();
    if (m_pModelInstance)
        m_pModelInstance->OnObjectAdded((m_soFlags & kfSoAddedByBreak) != 0);
    m_physSet.Activate();
    RefreshAnimActivity(this);
    RefreshRenderPath();
    RefreshStreamQueue();
    NotifyPresent(m_pTraversal, true);
    NotifyPresent(m_pSystemic, true);
    NotifyPresent(m_pPathObstacle, true);
    NotifyPresent(m_pGroupMember, true);
    // The path manager's dirty objects join with the navigation blocks.
}

void CSo::OnRemove()
{
    if (m_pTextureSets)
        m_pTextureSets->Disable();
    m_physSet.Deactivate();
    RefreshAnimActivity(this);
    RefreshRenderPath();
    RefreshStreamQueue();
    NotifyPresent(m_pTraversal, false);
    NotifyPresent(m_pPathObstacle, false);
    NotifyPresent(m_pSystemic, false);
    NotifyPresent(m_pGroupMember, false);
    m_bXformFlags &= uint8_t(~(kfXformMoved | kfXformMovedPrev));
    UnlinkFromTransformPass(this);
    // The hit list holds objects plainly: one leaving the world takes its entries along.
    g_worldmgr.m_damagequeue.HitRemove(this, -1);
    CXoSolve::OnRemove();
}

void CSo::RefreshWorldState()
{
    CLo::RefreshWorldState();
    if (m_pAnimSet && m_pModelInstance) {
        m_pModelInstance->m_bDisplay2 |= kfDisplay2WorldStateRefresh;
        m_pModelInstance->Refresh();
    }
    if (m_pGroupMember)
        m_pGroupMember->RefreshWorldState();
    if (m_pTextureSets)
        m_pTextureSets->RefreshWorldState();
}

void CSo::OnReparented(CLo *ploParentOld)
{
    CXoSolve::OnReparented(ploParentOld);
    RefreshSplitPosition();
    if (m_pParent && !ploParentOld) {
        SetLinearVelocity(g_vecZero);
        SetAngularVelocity(g_vecZero);
    }
    RefreshDisplayBitsTree();
    // The sets of this object and those below it now report to another root.
    if (FAdded())
        m_physSet.RefreshRootTree();
    if (FIsSo(m_pParent)) {
        const uint8_t grfParent = static_cast<CSo *>(m_pParent)->m_soFlags & kfSoRealTimeAnim;
        m_soFlags = uint8_t((m_soFlags & ~kfSoRealTimeAnim) | grfParent);
    }
}

void CSo::OnTransformChanged()
{
    if (!FAdded())
        return;
    CacheWorldMatrix();
    m_physSet.RefreshTransforms();
    if (m_pModelInstance)
        m_pModelInstance->OnTransformChanged();
    if (m_pPathObstacle)
        m_pPathObstacle->ReleaseCells();
    LoSiblings::Walk(&m_lolistChild, [](CLo *ploChild) {
        if (ploChild->FAdded())
            if (CXo *pxo = PXo(ploChild))
                pxo->OnTransformChanged();
    });
}

void CSo::CacheWorldMatrix()
{
    CXoSolve::CacheWorldMatrix();
    RefreshSplitPosition();
    if (FSolvedThisFrame()) {
        m_posBasePrev = m_posBase;
        m_posOffsetPrev = m_posOffset;
    }
    RebuildPalette();
    if (m_pAnimSet)
        m_pAnimSet->OnCacheWorldMatrix();
    m_bXformFlags |= kfXformMoved;
    if (m_pModelInstance) {
        m_pModelInstance->OnTransformChanged();
        g_texman.SetInstanceTransform(m_pModelInstance);
    }
    AppendToTransformPass(this);
}

void CSo::MarkSolvedThisFrame()
{
    CXoSolve::MarkSolvedThisFrame();
    m_bXformFlags &= uint8_t(~(kfXformMoved | kfXformMovedPrev));
    if (m_pModelInstance)
        m_pModelInstance->m_axformBone = BoneBufferCurrent().m_axform;
    m_xformPrev = m_xformRoot;
    m_posBasePrev = m_posBase;
    m_posOffsetPrev = m_posOffset;
    if (m_pAnimSet)
        m_pAnimSet->OnSolved();
}

void CSo::RefreshSolveChildren()
{
    if (!FAdded())
        return;
    LoSiblings::Walk(&m_lolistChild, [](CLo *ploChild) {
        if (ploChild->FAdded())
            if (CXoSolve *pxo = PXoSolve(ploChild))
                pxo->RefreshFollowRequest();
    });
    if (m_pAnimSet)
        m_pAnimSet->SetSolveLevel(m_solver.m_regstate != -1);
}

void CSo::SetSolveClock(uint8_t mode)
{
    if (int8_t(mode) == m_solver.m_listk)
        return;
    CXoSolve::SetSolveClock(mode);
    LoSiblings::Walk(&m_lolistChild, [](CLo *ploChild) {
        if (CXoSolve *pxo = PXoSolve(ploChild)) {
            pxo->RefreshFollowRequest();
            pxo->RecomputeSolveDependency();
        }
    });
}

void CSo::GetSnapshotCompMask(uint64_t *pgrfComp)
{
    CXoSolve::GetSnapshotCompMask(pgrfComp);
    const SSoData *pdata = PSoData();
    if (pdata && pdata->m_pbreaktable)
        *pgrfComp |= 1ull << kcomptypeBreakable;
}
