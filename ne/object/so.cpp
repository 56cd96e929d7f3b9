#include "ne/object/so.h"

#include "ne/anim/animset.h"
#include "ne/anim/modelskeleton.h"
#include "ne/core/arena.h"
#include "ne/core/hashmap.h"
#include "ne/core/heap.h"
#include "ne/core/servicelinks.h"
#include "ne/environ/particleemitterset.h"
#include "ne/file/texman.h"
#include "ne/nav/pathobstacle.h"
#include "ne/nav/systemicbinding.h"
#include "ne/object/daygroupcontroller.h"
#include "ne/object/sodata.h"
#include "ne/object/swaprequest.h"
#include "ne/object/transformpass.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaktable.h"
#include "ne/render/globset.h"
#include "ne/render/modelinstancelist.h"
#include "ne/scene/texturesetbinding.h"
#include "ne/script/basic.h"
#include "ne/traverse/traversal.h"
#include "ne/world/lochildlist.h"

#include <cstring>
#include <new>
#include <vector>

QM_DEFINE_OBJECT_FACTORY(CLo)
QM_DEFINE_OBJECT_FACTORY(CXo)
QM_DEFINE_OBJECT_FACTORY(CXoSolve)
QM_DEFINE_OBJECT_FACTORY(CSo)

namespace {

constexpr uint64_t kcbAlignPart = 16;

// A component made for the object when its definition is given, bound to it: from the spawn
// arena when there is one, else the default heap.
template <class T, class TDef> T *PCreateComponent(const TDef *pdef, CSo *pso, const SSpawnArgs *pargs)
{
    if (!pdef)
        return nullptr;
    static_assert(alignof(T) <= kcbAlignPart);
    CArena *parena = pargs ? pargs->m_parena : nullptr;
    T *p = parena ? new (parena->PvAlloc(sizeof(T), kcbAlignPart)) T(pdef) : new T(pdef);
    p->Init(pso, pargs);
    return p;
}

// Destroyed, and freed unless it lives in an arena; null is ignored.
template <class T> void DeletePart(T *&p, bool fInArena)
{
    if (!p)
        return;
    if (fInArena)
        p->~T();
    else
        delete p;
    p = nullptr;
}

// Released, destroyed and forgotten; null is ignored.
template <class T> void FreeComponent(T *&p, bool fInArena)
{
    if (!p)
        return;
    p->Release();
    DeletePart(p, fInArena);
}

// The animation set, then the components a despawn frees after the physics set, in that order.
void FreeAnimSetAndComponents(CSo &so)
{
    DeletePart(so.m_pAnimSet, so.m_fPartsInArena);
    FreeComponent(so.m_pTraversal, so.m_fPartsInArena);
    FreeComponent(so.m_pGroupMember, so.m_fPartsInArena);
    FreeComponent(so.m_pBreakInstance, so.m_fPartsInArena);
    FreeComponent(so.m_pPathObstacle, so.m_fPartsInArena);
    FreeComponent(so.m_pParticles, so.m_fPartsInArena);
}

} // namespace

CSo::CSo() = default;

const SSoData *CSo::PSoData() const
{
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidSoData))
        return nullptr;
    return static_cast<const SSoData *>(m_pdata);
}

const SSoData *CSo::PModelData() const
{
    if (m_pModelOverride && m_pModelOverride->m_pdata)
        return m_pModelOverride->m_pdata;
    return PSoData();
}

void CSo::KillOutOfWorld(CLo *, int32_t)
{
    Destroy(this);
}

void CSo::CreateModelInstance(uint8_t bSpawn)
{
    const SSoData *pdata = PModelData();
    const CModelSkeleton *pskel = PSkeleton();
    m_pModelInstance = CGlobSet::Create(pdata ? pdata->m_pglobsetdef : nullptr, this, bSpawn);
    m_pModelInstance->m_cBone = pskel ? pskel->m_cBone : -1;
    m_pModelInstance->m_fSkinned = pskel && (pskel->m_cBone != 0 || pskel->m_cLight > 0);
    if (m_pAnimSet && m_pAnimSet->m_pcloth)
        m_pModelInstance->m_pvCloth = m_pAnimSet->m_pcloth;
    m_pModelInstance->m_axformBone = BoneBufferPrevious().m_axform;
}

void CSo::DeleteModelInstance()
{
    if (!m_pModelInstance)
        return;
    g_modelInstanceList.Remove(m_pModelInstance);
    g_texman.RemovePoseInstance(this);
    g_texman.DropInstanceCopy(m_pModelInstance);
    g_texman.RemoveObject(this);
    CGlobSet::Delete(m_pModelInstance);
    m_pModelInstance = nullptr;
}

void CSo::LoadRemovedGroups()
{
    const SSoData *pdata = PModelData();
    const int cGroup = pdata ? pdata->m_cGroup : 0;
    const size_t cWord = size_t((cGroup + 63) / 64);
    if (m_cRemovedGroupBits < cGroup) {
        uint64_t *agrf = static_cast<uint64_t *>(PvAllocAligned(sizeof(uint64_t) * cWord, 16));
        std::memset(agrf, 0, sizeof(uint64_t) * cWord);
        MemFree(m_agrfRemovedGroups);
        m_agrfRemovedGroups = agrf;
        m_cRemovedGroupBits = cGroup;
    }
    if (cGroup > 0 && pdata->m_agrfGroupRemoved)
        std::memcpy(m_agrfRemovedGroups, pdata->m_agrfGroupRemoved, sizeof(uint64_t) * cWord);
}

void CSo::ApplyModelOverride(SSwapRequest *preq)
{
    if (preq == m_pModelOverride)
        return;
    // Children leave, remembering the names of the bones they hung from.
    struct SChild
    {
        CXo *pxo;
        uint64_t hashBone;
    };
    std::vector<SChild> achild;
    for (CLo *plo = m_lolistChild.m_ploFirst; plo; plo = plo->m_linkSibling.m_ploNext) {
        if (CXo *pxo = PXo(plo))
            achild.push_back({pxo, GetJointName(pxo->m_iParentBone)});
    }
    for (const SChild &child : achild)
        child.pxo->AttachTo(nullptr, -1, 0);
    const uint8_t bSpawn = m_pModelInstance ? m_pModelInstance->m_bSpawn : 0;
    DeleteModelInstance();

    if (m_pModelOverride)
        m_pModelOverride->referrers.Remove(&m_pModelOverride);
    m_pModelOverride = preq;
    if (preq)
        preq->referrers.Add(&m_pModelOverride);

    if (m_pAnimSet)
        m_pAnimSet->Bind(PSkeleton(), this, nullptr);
    FreeBoneBuffers();
    AllocBoneBuffers();
    CreateModelInstance(bSpawn);
    RefreshStreamQueue();
    RefreshRenderPath();
    LoadRemovedGroups();
    for (const SChild &child : achild)
        child.pxo->AttachToBone(this, child.hashBone, 0);
    m_pModelInstance->Refresh();
    OnTransformChanged();
}

void CSo::UseBodyCenterOffset(bool fUse)
{
    m_posCenterLocal = fUse ? WithW(m_physSet.m_posBodyCenter, 0) : g_vecZero;
}

void CSo::InitFromDefinition(const SSpawnArgs *pargs)
{
    CXoSolve::InitFromDefinition(pargs);
    CArena *parena = pargs ? pargs->m_parena : nullptr;
    m_fPartsInArena = parena != nullptr;
    AllocBoneBuffers(parena);
    const SSoData *pdata = PSoData();
    const CModelSkeleton *pskel = PSkeleton();
    if (pskel) {
        m_pAnimSet = parena ? new (parena->PvAlloc(sizeof(CAnimSet), kcbAlignPart)) CAnimSet : new CAnimSet;
        m_pAnimSet->Bind(pskel, this, pargs);
    }
    m_physSet.Init(pdata ? pdata->m_pphyssetdef : nullptr, this, pargs);
    m_physSet.SetCollisionLevel(0);
    UseBodyCenterOffset(true);

    CreateModelInstance(pargs ? pargs->m_bSpawnFlag : 0);
    RefreshDisplayBits();

    if (!pdata)
        return;
    const uint32_t grfSpawn = pargs ? pargs->m_grfSpawnInfo : 0;
    m_pTextureSets = PCreateComponent<CTextureSetBinding>(pdata->m_ptexsetdef, this, pargs);
    m_pTraversal = PCreateComponent<CTraversal>(pdata->m_ptraversaldef, this, pargs);
    if (m_pTraversal && (grfSpawn & kfSpawnInfoTraversalOff))
        m_pTraversal->m_bEnable = 0;
    m_pSystemic = PCreateComponent<CSystemicBinding>(pdata->m_psystemicdef, this, pargs);
    if (pdata->m_ppathobstacledef && pdata->m_ppathobstacledef->m_cRef > 0 &&
        !(grfSpawn & kfSpawnInfoNoPathObstacle))
        m_pPathObstacle = PCreateComponent<CPathObstacle>(pdata->m_ppathobstacledef, this, pargs);
    m_pGroupMember = PCreateComponent<SDayGroupController>(pdata->m_pgroupmemberdef, this, pargs);
    // A damaged table is refused whole: the object spawns without breaks rather than reading
    // past the pack's arrays later.
    if (FBreakTableValid(pdata->m_pbreaktable))
        m_pBreakInstance = PCreateComponent<SBreakInstance>(pdata->m_pbreaktable, this, pargs);
    else
        CoreLog("Breakable",
                "Break table of object %016llx refused: a count or index lies outside its arrays",
                static_cast<unsigned long long>(pdata->m_nameid));
    m_pParticles = PCreateComponent<CParticleEmitterSet>(pdata->m_pparticledef, this, pargs);

    // The definition's part materials, each on a part the model has.
    for (int32_t i = 0; i < pdata->m_cPartMat && pdata->m_apartmat; ++i) {
        const SPartMaterial &partmat = pdata->m_apartmat[i];
        if (partmat.m_pshader && partmat.m_iPart >= 0 && partmat.m_iPart < m_pModelInstance->m_cSlot)
            m_pModelInstance->SetGlobShader(partmat.m_iPart, partmat.m_pshader, false);
    }

    // The removed-group bits start as the group table's defaults.
    LoadRemovedGroups();
}

void CSo::Despawn()
{
    // Being destroyed, it leaves the streaming queue.
    RefreshStreamQueue();
    DeleteModelInstance();
    FreeComponent(m_pTextureSets, m_fPartsInArena);
    m_physSet.Release();
    FreeAnimSetAndComponents(*this);
    if (m_agrfRemovedGroups)
        std::memset(m_agrfRemovedGroups, 0, sizeof(uint64_t) * size_t((m_cRemovedGroupBits + 63) / 64));
    CXoSolve::Despawn();
}

CSo::~CSo()
{
    // Records applied here become free again; their holders outlive this object.
    while (m_wispenList.m_pFirst)
        RetractWispenParams(m_wispenList.m_pFirst);
    while (m_outlineList.m_pFirst)
        RetractOutline(m_outlineList.m_pFirst);
    // The list must never keep a dead object, whatever path ended it.
    UnlinkFromTransformPass(this);
    DropObjectRef(&m_carrier);
    FreeComponent(m_pSystemic, m_fPartsInArena);
    // What a despawn did not free (an object destroyed without one).
    DeleteModelInstance();
    if (m_pModelOverride)
        m_pModelOverride->referrers.Remove(&m_pModelOverride);
    delete m_pFlavors;
    FreeComponent(m_pTextureSets, m_fPartsInArena);
    FreeAnimSetAndComponents(*this);
    FreeBoneBuffers();
    MemFree(m_agrfRemovedGroups);
    delete m_pSoundParams;
    m_physSet.Release();
    // Children still listed here leave the list; their counts are theirs to settle.
    CLoChildList::Clear(&m_lolistChild);
}
