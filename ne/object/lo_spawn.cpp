// Spawning, the world's lists, re-parenting and the teardown of world objects.

#include "ne/coop/replicationkind.h"
#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/memk.h"
#include "ne/core/slotheap.h"
#include "ne/file/pack.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/object/lolist.h"
#include "ne/object/slotheaps.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/object/spawncontext.h"
#include "ne/object/xodata.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/classref.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"
#include "ne/world/lochildlist.h"
#include "ne/world/objectdirectory.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"

#include <new>

namespace {

constexpr int32_t kgrfPlacementRemoved = 1 << 16;

// The list that holds an object of that owner under that parent: the
// parent's children, else the top-level list of the container of the
// owner's spawn group, else the world's roots.
SLoList *PHoldingList(const CSpawnable *pspawnOwner, CLo *ploParent)
{
    if (ploParent && FIsSo(ploParent))
        return &static_cast<CSo *>(ploParent)->m_lolistChild;
    if (CPack *ppack = PGroupContainer(pspawnOwner))
        return &ppack->m_lolistTop;
    return g_worldmgr.PRootList();
}

constexpr int8_t kkindPackGlobalA = 2;
constexpr int8_t kkindPackGlobalB = 18;

bool FGlobalKind(const CPack *ppack)
{
    return ppack->m_kind == kkindPackGlobalA || ppack->m_kind == kkindPackGlobalB;
}

// Links the object into the packs involved in its spawn: the extra pack,
// its definition's, then its owners' definitions' packs, each once. Only
// when all of them are of the global kinds does it go into those; else
// into the others alone.
void LinkIntoPacks(CLo *plo, CPack *ppackExtra)
{
    constexpr int kcPackInline = 8;
    CPack *appack[kcPackInline];
    CAry<CPack *> aryppackMore(MEMK_Object);
    int cpack = 0;
    auto add = [&](CPack *ppack) {
        if (!ppack)
            return;
        for (int i = 0; i < cpack; ++i) {
            CPack *ppackSeen = i < kcPackInline ? appack[i] : aryppackMore[i - kcPackInline];
            if (ppackSeen == ppack)
                return;
        }
        if (cpack < kcPackInline)
            appack[cpack] = ppack;
        else
            aryppackMore.Append(ppack);
        ++cpack;
    };
    add(ppackExtra);
    add(plo->m_pdata ? plo->m_pdata->m_ppackOwner : nullptr);
    for (const CSpawnable *pspawn = plo->m_pspawnOwner; pspawn; pspawn = pspawn->m_pspawnOwner)
        add(pspawn->m_pdata ? pspawn->m_pdata->m_ppackOwner : nullptr);

    bool fAllGlobal = true;
    for (int i = 0; i < cpack; ++i)
        fAllGlobal = fAllGlobal && FGlobalKind(i < kcPackInline ? appack[i] : aryppackMore[i - kcPackInline]);
    for (int i = 0; i < cpack; ++i) {
        CPack *ppack = i < kcPackInline ? appack[i] : aryppackMore[i - kcPackInline];
        if (!fAllGlobal && FGlobalKind(ppack))
            continue;
        SPackLink *plink = &plo->m_packlink;
        if (plink->m_ppack) {
            void *pv = g_slotheapLoPackLink.PvAlloc();
            if (!pv)
                FatalOutOfMemory(sizeof(SPackLink), "CLoPackLink");
            plink = new (pv) SPackLink;
            plink->m_plo = plo;
            plink->m_plinkExtra = plo->m_packlink.m_plinkExtra;
            plo->m_packlink.m_plinkExtra = plink;
        }
        ppack->AddObject(plink);
    }
}

// Takes the object out of every pack it is linked into; the pooled links go
// back to their heap.
void UnlinkFromPacks(CLo *plo)
{
    SPackLink *plink = plo->m_packlink.m_plinkExtra;
    plo->m_packlink.m_plinkExtra = nullptr;
    while (plink) {
        SPackLink *plinkNext = plink->m_plinkExtra;
        if (plink->m_ppack)
            plink->m_ppack->RemoveObject(plink);
        plink->~SPackLink();
        g_slotheapLoPackLink.Free(plink);
        plink = plinkNext;
    }
    if (plo->m_packlink.m_ppack)
        plo->m_packlink.m_ppack->RemoveObject(&plo->m_packlink);
}

void AddRefLo(CLo *plo)
{
    ++plo->refcount;
}

// Post-order walk of plo and everything attached below it: every object
// after its descendants. The stack grows with the tree.
template <class F> void WalkSubtreePostOrder(CLo *plo, F f)
{
    CAry<CLo *> aryploStack(MEMK_Object);
    auto pushChain = [&aryploStack](CLo *ploTop) {
        for (CLo *ploCur = ploTop; ploCur;) {
            aryploStack.Append(ploCur);
            ploCur = FIsSo(ploCur) ? static_cast<CSo *>(ploCur)->m_lolistChild.m_ploFirst : nullptr;
        }
    };
    pushChain(plo);
    while (!aryploStack.FEmpty()) {
        CLo *ploTop = aryploStack[aryploStack.C() - 1];
        aryploStack.RemoveAt(aryploStack.C() - 1);
        if (!aryploStack.FEmpty() && ploTop != plo)
            pushChain(LoSiblings::PNext(ploTop));
        f(ploTop);
    }
}

} // namespace

void CLo::InitSpawned(SLoData *pdata, CSpawnable *pspawnOwner, CLo *ploParent, const SSpawnArgs *pargs)
{
    SetDefinition(pdata);
    SetOwner(pspawnOwner);
    m_pParent = ploParent && FIsSo(ploParent) ? ploParent : nullptr;

    if (pargs && pargs->m_pplacement && (pargs->m_pplacement->m_grfPlacement & kgrfPlacementRemoved))
        m_bFlags |= kfLoRemoved;
    if (pdata && pdata->m_bWorldState != -1) {
        m_bFlags &= ~kfLoRemoved;
        if (FWorldStateRemoves(pdata->m_bWorldState))
            m_bFlags |= kfLoRemoved;
    }

    if (pargs && pargs->m_fLocalOnly) {
        m_replicationMode = -1;
    } else {
        m_replicationMode = pdata ? pdata->m_bReplicationMode : -1;
        if (m_replicationMode != -1)
            DecideReplicationKind(this);
        if (m_replicationMode != -1) {
            m_iNetSpawn = pargs && pargs->m_pplacement ? pargs->m_pplacement->m_iNetSpawn : -1;
            if (m_replicationMode != 1 && m_iNetSpawn == -1)
                m_replicationMode = -1;
        }
    }

    CLoChildList::Append(PHoldingList(m_pspawnOwner, m_pParent), this);
    LinkIntoPacks(this, pargs ? static_cast<CPack *>(pargs->m_ppackExtra) : nullptr);
    InitFromDefinition(pargs);
    if (pargs && pargs->m_fOwned) {
        if (CSpawnSet *pspawnset = PSpawnSetOfOwner(m_pspawnOwner))
            pspawnset->AddLooseObject(this);
    }
}

void CLo::InitFromDefinition(const SSpawnArgs *)
{
    if (!m_pdata || !m_pdata->m_pbinding || !m_pdata->m_pbinding->m_pclass)
        return;
    CSpliceEnv *penv = PSpliceEnvNew(m_pdata->m_pbinding->m_pclass, this, m_pspawnOwner);
    ReleaseSpliceEnvList(this);
    PushSpliceEnv(penv);
}

void CLo::CompleteSpawn(SLoData *pdata)
{
    LinkIntoWorld();
    if (pdata && pdata->m_pbinding && pdata->m_pbinding->m_pfnSpawn)
        pdata->m_pbinding->m_pfnSpawn(this, m_pspawnOwner);

    const bool fScript = spliceEnv != nullptr;
    if (fScript)
        PRunSpliceCallback(this, EVID_OnApplyProps);
    ApplyDefinitionProperties();
    RefreshWorldState();
    if (fScript)
        PRunSpliceCallback(this, EVID_OnSpawn);

    if (m_iFirstTask != -1)
        RequestRemove();
    ClearHeld();
    PostSpawn();

    if (fScript) {
        PRunSpliceCallback(this, EVID_OnPostSpawn);
        while (spliceEnv && spliceEnv->m_pclass->FHasOnlySpawnHandlers())
            PopSpliceEnv();
    }
}

void CLo::LinkIntoWorld()
{
    SLoList *plistType = g_worldmgr.PObjectListOfType(ClassId());
    if (plistType)
        LoTypeList::Append(plistType, this);
    const uint64_t nameid = NameId();
    if (nameid != ~0ull) {
        LoNameList::Append(g_worldmgr.PObjectNameBucket(nameid), this);
        LoNameOwnerList::Append(g_worldmgr.PNameOwnerBucket(nameid, m_pspawnOwner), this);
    }
}

void CLo::UnlinkFromWorld()
{
    SLoList *plistType = g_worldmgr.PObjectListOfType(ClassId());
    if (plistType)
        LoTypeList::Remove(plistType, this);
    const uint64_t nameid = NameId();
    if (nameid != ~0ull) {
        LoNameList::Remove(g_worldmgr.PObjectNameBucket(nameid), this);
        LoNameOwnerList::Remove(g_worldmgr.PNameOwnerBucket(nameid, m_pspawnOwner), this);
    }
    if (FRemoved())
        return;
    m_bFlags |= kfLoRemoved;
    if (FAdded() && !FHeld())
        RefreshAdded();
}

void CLo::Reparent(CLo *ploParent, uint32_t, CLo *ploAfter)
{
    if (ploParent && (!FIsSo(ploParent) || ploParent->FDestroying()))
        return; // only solid objects that are not being destroyed take children
    if (ploParent == m_pParent && ploAfter == m_linkSibling.m_ploPrev)
        return;
    AddRefLo(this);
    CLo *ploParentOld = m_pParent;
    CLoChildList::Remove(PHoldingList(m_pspawnOwner, ploParentOld), this);

    m_pParent = ploParent;
    CLoChildList::InsertAfter(PHoldingList(m_pspawnOwner, ploParent), this, ploAfter);
    if (FIsAddable() != FAdded())
        RefreshAdded();
    OnReparented(ploParentOld);
    PRunSpliceCallback(this, EVID_OnSetParent);
    ReleaseCounted(this);
}

void CLo::ReparentInPlace(CLo *ploParent, uint32_t grf)
{
    if (ploParent == m_pParent) {
        Reparent(ploParent, grf, m_linkSibling.m_ploPrev);
        return;
    }
    CLo *ploAfter = ploParent ? PHoldingList(m_pspawnOwner, ploParent)->m_ploLast : nullptr;
    Reparent(ploParent, grf, ploAfter);
}

void CLo::Despawn()
{
    PRunSpliceCallback(this, EVID_OnUnspawn);
    FlushReplication();

    CLo *ploParent = m_pParent;
    m_pParent = nullptr;
    CLoChildList::Unlink(PHoldingList(m_pspawnOwner, ploParent), this);
    UnlinkFromPacks(this);
    UnlinkFromWorld();
    if (CSpawnSet *pspawnset = PSpawnSetOfOwner(m_pspawnOwner)) {
        if (m_iGroupMember != -1)
            pspawnset->ClearMemberSlot(this);
        else
            pspawnset->RemoveLooseObject(this);
    }
    m_iGroupMember = -1;
    referrers.DetachReferrers(this);
    SetOwner(nullptr);
    ReleaseCounted(this); // the holding list's reference
}

void CLo::Destroy(CLo *plo)
{
    if (!plo || plo->FDestroying())
        return;
    // Timers the teardown makes already due fire once the whole subtree is gone.
    SDueTimerScope scope;
    scope.Push();
    WalkSubtreePostOrder(plo, [](CLo *ploCur) { ploCur->m_bFlags |= kfLoMarked; });
    plo->RequestRemove();

    CAry<CLo *> aryplo(MEMK_Object);
    WalkSubtreePostOrder(plo, [&aryplo](CLo *ploCur) {
        ploCur->m_bFlags |= kfLoMarked;
        aryplo.Append(ploCur);
    });
    // The world's despawn queue holds each until the end of the frame.
    g_worldmgr.QueueDespawn(aryplo.C(), aryplo.m_pv);
    for (CLo *ploCur : aryplo) {
        if (ploCur->FDestroying())
            continue;
        AddRefLo(ploCur);
        ploCur->m_bFlags |= kfLoDestroying;
        ploCur->Despawn();
        ReleaseCounted(ploCur);
    }
    scope.FireAll();
}

const CObjectDirectory *CLo::PDefinitionTable() const
{
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidSoData))
        return nullptr;
    return static_cast<const SSoData *>(m_pdata)->m_pdirDefinitions;
}

CLo *CLo::PSpawnChildFromDefinition(int32_t cid, uint64_t hash, const CObjectDirectory *pdir)
{
    SLoadable *pload = pdir ? pdir->PFind(hash) : nullptr;
    // Only object definitions spawn.
    if (!pload || !FClassIdIsA(pload->m_cid, cid) || !FClassIdIsA(pload->m_cid, kcidLoData))
        return nullptr;
    return PLoSpawnComplete(static_cast<SLoData *>(pload), m_pspawnOwner, this, nullptr);
}

CLo *PLoSpawnComplete(SLoData *pdata, CSpawnable *pspawnOwner, CLo *ploParent, const SSpawnArgs *pargs)
{
    SSpawnContext ctx;
    ctx.m_parena = pargs ? pargs->m_parena : nullptr;
    CLo *plo = static_cast<CLo *>(static_cast<CBasic *>(SClassRef::PCreate(pdata, &ctx)));
    if (!plo)
        return nullptr;
    plo->InitSpawned(pdata, pspawnOwner, ploParent, pargs);
    plo->CompleteSpawn(pdata);
    return plo;
}

CLo *PLoSpawn(SLoData *pdata, CSpawnable *pspawnOwner, CLo *ploParent, int spawnFlag)
{
    SSpawnContext ctx;
    CLo *plo = static_cast<CLo *>(static_cast<CBasic *>(SClassRef::PCreate(pdata, &ctx)));
    if (!plo)
        return nullptr;
    // Transform definitions hand their start placement to the object.
    SPlacement placement;
    SSpawnArgs args;
    if (FClassIdIsA(pdata->m_cid, kcidXoData)) {
        const SXoData *pxodata = static_cast<const SXoData *>(pdata);
        placement.m_grfPlacement = pxodata->m_grfParentBone & 0xffff;
        placement.m_aPos[0] = pxodata->m_pos.x;
        placement.m_aPos[1] = pxodata->m_pos.y;
        placement.m_aPos[2] = pxodata->m_pos.z;
        placement.m_aRot[0] = pxodata->m_rot.x;
        placement.m_aRot[1] = pxodata->m_rot.y;
        placement.m_aRot[2] = pxodata->m_rot.z;
        placement.m_aRot[3] = pxodata->m_rot.w;
        placement.m_aScale[0] = pxodata->m_scale.x;
        placement.m_aScale[1] = pxodata->m_scale.y;
        placement.m_aScale[2] = pxodata->m_scale.z;
        args.m_pplacement = &placement;
    }
    args.m_fOwned = pspawnOwner != nullptr;
    args.m_bSpawnFlag = uint8_t(spawnFlag);
    plo->InitSpawned(pdata, pspawnOwner, ploParent, &args);
    return plo;
}
