#include "ne/world/spawner.h"

#include "ne/file/pack.h"
#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/object/so.h"
#include "ne/object/spawncontext.h"
#include "ne/reflect/classrec.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldtimer.h"

namespace {

constexpr int32_t kcidProxySiteFirst = 220;
constexpr int32_t kcidProxySiteLast = 226;
constexpr int32_t kcidProxySiteSpawnFirst = 221;
constexpr int32_t kcidProxySiteSpawnLast = 225;
constexpr float kflPlaceTolerance = 1e-4f;

bool FInRange(int32_t cid, int32_t cidFirst, int32_t cidLast)
{
    return cid >= cidFirst && cid <= cidLast;
}

SXform Identity()
{
    SXform xf;
    xf.row[0] = {1, 0, 0, 0};
    xf.row[1] = {0, 1, 0, 0};
    xf.row[2] = {0, 0, 1, 0};
    xf.row[3] = {0, 0, 0, 1};
    return xf;
}

} // namespace

bool FDeferUnspawnClass(int32_t cid)
{
    constexpr int32_t kcidSo = 11, kcidSoLast = 146, kcidStory = 98, kcidStoryLast = 139;
    constexpr int32_t kcidParticleSystemNew = 258, kcidPathMesh = 150, kcidPathMeshLast = 151;
    constexpr int32_t kcidPathObstacle = 229, kcidPathObstacleLast = 231;
    if (FInRange(cid, kcidSo, kcidSoLast))
        return !FInRange(cid, kcidStory, kcidStoryLast);
    return cid == kcidParticleSystemNew || FInRange(cid, kcidPathMesh, kcidPathMeshLast) ||
           FInRange(cid, kcidPathObstacle, kcidPathObstacleLast);
}

CLo *PObjectOfSetOfClass(const void *, int32_t cid, CSpawnSet *pset)
{
    if (!pset)
        return nullptr;
    CLo *ploRoot = pset->PRootObject();
    if (ploRoot && FClassIdIsA(ploRoot->ClassId(), cid))
        return ploRoot;
    CSpawnSet::DestroyObjects(pset);
    return nullptr;
}

void ApplySpawnFlavor(CSpawnSet *pset, int64_t hashFlavor)
{
    CLo *ploRoot = pset && hashFlavor != -1 ? pset->PRootObject() : nullptr;
    if (!FIsSo(ploRoot))
        return;
    static_cast<CSo *>(ploRoot)->SetFlavor(uint64_t(hashFlavor));
}

void ApplyScriptInjection(CLo *plo, CBasic *pbasicContext, PfnSpliceSpawn pfnMember,
                          const SpliceClass *pclass)
{
    if (pclass) {
        // The object takes over the new environment's reference.
        plo->PushSpliceEnv(PSpliceEnvNew(pclass, plo, pbasicContext));
    }
    if (pfnMember)
        pfnMember(plo, pbasicContext);
}

CSpawnSet *PSpawnFromSpawnSet(const SSpawnSetDef *pdef, uint64_t hashEntry, uint8_t bFlags, uint32_t grfExtra,
                              ISpawnHook *phook, const void *pvSpawnerDef, CLo *psite,
                              CProxyFile *pproxyOwner, CLo *ploParent, int32_t value, const SXform *pxfSpawn,
                              const uint8_t *pbOptions)
{
    (void)hashEntry;
    (void)bFlags;
    (void)pvSpawnerDef;
    if (psite && !FInRange(psite->ClassId(), kcidProxySiteFirst, kcidProxySiteLast))
        psite = nullptr;
    if (!pdef || pdef->m_cRec <= 0 || !FSpawnSetDefinitionValid(pdef))
        return nullptr;

    SDueTimerScope scope;
    scope.Push();
    SSpawnContext ctx;
    CSpawnSet *psetParent = pproxyOwner ? pproxyOwner->m_pspawnset : nullptr;
    CPack *ppack = psetParent ? psetParent->m_ppack : pdef->m_ppackDefault;
    const uint8_t bOption = pbOptions ? pbOptions[0] : 0;
    CSpawnSet *pset = new CSpawnSet(pdef, ppack, psetParent);
    if (!pset)
        return nullptr;
    pset->AddRef();

    if (psite) {
        pset->LinkToSite(psite);
        CSpawnSet *psetRoot = ppack ? ppack->m_pspawnset : nullptr;
        if (psetParent && psetParent->m_idBase >= 0 && psetRoot && FSiteRegistersSets(psite))
            CSpawnSet::RegisterSubSet(psetRoot, pset);
    }
    for (int i = 0; i < pdef->m_cNode; ++i)
        pset->CreateDefinition(i, pproxyOwner, &ctx);

    const SXform xfIdentity = Identity();
    const SXform &xfSpawn = pxfSpawn ? *pxfSpawn : xfIdentity;
    const bool fPlace =
        value != -1 || !SXform::FNearlyEqual(xfSpawn, xfIdentity, kflPlaceTolerance, kflPlaceTolerance);
    const uint32_t grf = grfExtra | (fPlace ? kfSpawnPlace : 0);
    for (int i = 0; i < pdef->m_cRec; ++i)
        pset->SpawnMember(grf, ploParent, value, &xfSpawn, i, &ctx);

    pset->LinkMembers(&bOption);
    pset->RunMemberInitialisers();
    if (phook)
        phook->OnSpawnSet(pset);
    pset->FireApplyProps();
    // A site that spawns with itself hands its task span on to the instance's root objects, and
    // their state follows the site's from the start.
    const bool fHandOver = FSiteRegistersSets(psite) && psite->m_iFirstTask != -1;
    if (fHandOver) {
        for (CLo *plo : pset->m_aplo) {
            if (plo && !plo->m_pParent)
                plo->SetTaskSpan(psite->m_iFirstTask, psite->m_iLastTask);
        }
    }
    pset->CompleteMemberSpawns();
    if (fHandOver) {
        const int state = psite->GetTaskSpanState();
        for (CLo *plo : pset->m_aplo) {
            if (plo && !plo->m_pParent)
                plo->ApplyStateChange(-1, state);
        }
    }
    scope.FireAll();

    const bool fLast = pset->m_cRef == 1;
    CSpawnSet::Release(pset);
    scope.Pop();
    return fLast ? nullptr : pset;
}
