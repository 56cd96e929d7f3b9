#include "ne/phys/physset.h"

#include "ne/character/step.h"
#include "ne/core/heap.h"
#include "ne/core/servicelinks.h"
#include "ne/core/slotheap.h"
#include "ne/math/physhit.h"
#include "ne/object/so.h"
#include "ne/phys/physroot.h"
#include "ne/phys/physsetdata.h"
#include "ne/phys/physshape.h"
#include "ne/phys/phystree.h"
#include "ne/phys/slotheaps.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <cstring>

namespace {

// Fraction reported when no shape is hit.
constexpr float kflMiss = 2.0f;

} // namespace

void CPhysSet::GetBounds(SAabb &out) const
{
    SAabb box = g_aabbEmpty;
    for (int i = 0; i < m_cShape; ++i) {
        if (m_ashape[i].fDisabled)
            continue;
        SAabb boxShape;
        m_ashape[i].GetWorldBox(boxShape);
        SAabb::Union(box, boxShape, box);
    }
    out = box;
}

void CPhysSet::GetBoxUnderMatrix(const SXform &f, SAabb &out) const
{
    SAabb box = g_aabbEmpty;
    for (int i = 0; i < m_cShape; ++i) {
        if (m_ashape[i].fDisabled)
            continue;
        SAabb boxShape;
        m_ashape[i].GetBoxUnderMatrix(f, boxShape);
        SAabb::Union(box, boxShape, box);
    }
    out = box;
}

bool CPhysSet::CastRay(const SVec4 &start, const SVec4 &end, const SPhysShapeFilter *pfilter, SVec4 *ppos,
                       SVec4 *pplane, const SPhysShape **ppshape, int32_t *pindex, float *pu) const
{
    float uBest = kflMiss;
    SVec4 planeBest = g_vecZero;
    const SPhysShape *pshapeBest = nullptr;
    int32_t indexBest = -1;
    for (int i = 0; i < m_cShape; ++i) {
        const SPhysShape &shape = m_ashape[i];
        if (!shape.fActive)
            continue;
        if (pfilter && pfilter->pfn && !pfilter->pfn(pfilter->pvContext, &shape))
            continue;
        // The local segment against the local box first: most shapes end here.
        SXform m, mInverse;
        shape.GetWorldMatrix(m);
        SXform::Inverse(mInverse, m);
        const SVec4 s = SXform::TransformPoint(start, mInverse);
        const SVec4 e = SXform::TransformPoint(end, mInverse);
        if (!SAabb::FIntersectsSegment(shape.pdata->LocalBox(), s, e, nullptr))
            continue;
        SPhysHit hit;
        if (shape.pdata->CastSegment(m, start, end, 1, &hit) > 0 && hit.uEntry < uBest) {
            uBest = hit.uEntry;
            planeBest = hit.planeEntry;
            pshapeBest = &shape;
            indexBest = hit.iEntry;
        }
    }
    if (ppos)
        *ppos = WithW(start + (end - start) * uBest, 1.0f);
    if (pplane)
        *pplane = planeBest;
    if (ppshape)
        *ppshape = pshapeBest;
    if (pindex)
        *pindex = indexBest;
    if (pu)
        *pu = uBest;
    return uBest < 1.5f;
}

namespace {

// Deeper definition trees than this are taken for damaged (or cyclic) data.
constexpr int kcDepthDefinitionTreeMax = 64;

bool FDefinitionNodeSound(const SPhysTreeNode &node, const SPhysSetData &def, int depth)
{
    if (node.iMatrix < -1 || node.iMatrix >= int32_t(def.cMatrix))
        return false;
    switch (node.nodek) {
    case PHYSNODEK_Empty:
        return true;
    case PHYSNODEK_Shape:
        return node.iShape >= 0 && node.iShape < def.cShape;
    case PHYSNODEK_Internal:
        if (node.cChild > SPhysTree::s_cNode || (node.cChild > 0 && !node.ptreeChildren) ||
            depth >= kcDepthDefinitionTreeMax)
            return false;
        for (int k = 0; k < node.cChild; ++k) {
            if (!FDefinitionNodeSound(node.ptreeChildren->anode[k], def, depth + 1))
                return false;
        }
        return true;
    default:
        return false; // set leaves belong to the top tree only
    }
}

// A definition is used only when every reference it holds lies inside its arrays.
bool FDefinitionSound(const SPhysSetData &def)
{
    if (!def.aref || !def.adata || def.cData <= 0 || def.cMatrix == 0 || def.cMatrix > 255 || !def.aiBone)
        return false;
    for (int j = 0; j < def.cShape; ++j) {
        const SPhysShapeRef &ref = def.aref[j];
        if (ref.iData < 0 || ref.iData >= def.cData)
            return false;
        if (ref.iLocal < -1 || (ref.iLocal >= 0 && (ref.iLocal >= def.cLocal || !def.alocal)))
            return false;
        const int iMatrix = def.adata[ref.iData].iMatrix;
        if (iMatrix < 0 || iMatrix >= int32_t(def.cMatrix))
            return false;
    }
    return FDefinitionNodeSound(def.nodeTop, def, 0);
}

const SXform &OwnerPaletteMatrix(const CSo *pso, int32_t iBone)
{
    return pso ? pso->PaletteEntry(iBone) : g_xformIdentity;
}

CXp &Xp()
{
    return g_worldmgr.m_xp;
}

} // namespace

CPhysSet::~CPhysSet()
{
    Release();
}

SPhysSubtree *CPhysSet::AllocSubtree(uint32_t cMatrix, uint32_t cNode)
{
    const size_t cb = SPhysSubtree::CbFor(cMatrix, cNode);
    SPhysSubtree *psubtree = static_cast<SPhysSubtree *>(PvAllocAligned(cb, 16));
    if (!psubtree)
        FatalOutOfMemory(cb, "SPhysSubtree");
    std::memset(static_cast<void *>(psubtree), 0, sizeof(SPhysSubtree));
    psubtree->cMatrix = cMatrix;
    psubtree->cNode = cNode;
    psubtree->level = -1;
    return psubtree;
}

void CPhysSet::Init(const SPhysSetData *pdef, CSo *pso, const SSpawnArgs *pargs)
{
    (void)pargs; // spawn contexts carry no arena: the shapes come from the heap
    FreeBody();
    m_pdef = pdef;
    m_psoOwner = pso;
    if (!pdef)
        return;
    if (pdef->bResponse40)
        m_grfResponse |= 0x40;
    m_mass = pdef->mass;
    m_posBodyCenter = WithW(pdef->posCenterOfMass, 0.0f);
    const int32_t cShape = pdef->cShape;
    if (cShape <= 0)
        return;
    if (!FDefinitionSound(*pdef)) {
        CoreLog("Phys",
                "Shape set definition refused: a shape, transform, matrix or node index lies outside its "
                "arrays");
        return;
    }

    m_ashape = static_cast<SPhysShape *>(PvAllocAligned(sizeof(SPhysShape) * size_t(cShape), 16));
    if (!m_ashape)
        FatalOutOfMemory(sizeof(SPhysShape) * size_t(cShape), "SPhysShape");
    m_fShapesOwned = true;
    const uint32_t cMatrix = pdef->cMatrix;
    m_psubtree = AllocSubtree(cMatrix, 1);
    m_psubtree->ashape = m_ashape;
    SXform *amatCur = m_psubtree->AMatCurrent();
    SXform *amatPrev = m_psubtree->AMatPrevious();
    for (uint32_t i = 0; i < cMatrix; ++i)
        amatCur[i] = amatPrev[i] = OwnerPaletteMatrix(pso, pdef->aiBone[i]);
    m_psubtree->ANode()[0] = pdef->nodeTop;
    for (int32_t j = 0; j < cShape; ++j) {
        const SPhysShapeRef &ref = pdef->aref[j];
        const SPhysShapeData *pdata = &pdef->adata[ref.iData];
        const SPhysLocalXform *plocal = ref.iLocal >= 0 ? &pdef->alocal[ref.iLocal] : nullptr;
        m_ashape[j].Init(pdata, plocal, this, &amatCur[pdata->iMatrix], uint8_t(cMatrix));
    }
    m_cShape = cShape;
    LiftMotionShape(amatCur, amatPrev);
}

int32_t CPhysSet::IBodyMaterial() const
{
    if (!m_pdef)
        return 0;
    const int32_t iMaterial = m_pdef->iMaterial;
    return iMaterial >= 0 && iMaterial < 8 ? iMaterial : 0;
}

void CPhysSet::SetCollisionLevel(int32_t level)
{
    if (uint32_t(level) > 3)
        return;
    const int32_t levelOld = GetCollisionLevel();
    m_alevelentry[0].level = level;
    OnTopLevelChanged(levelOld);
}

void CPhysSet::PushCollisionLevel(int32_t priority, int32_t level)
{
    if (uint32_t(level) > 3)
        return;
    if (m_cLevelEntry >= s_cLevelEntryMax)
        return; // no place for a fourth override
    const int32_t levelOld = GetCollisionLevel();
    // The base entry stays at the bottom whatever the priority.
    int k = m_cLevelEntry;
    while (k > 1 && m_alevelentry[k - 1].priority > priority) {
        m_alevelentry[k] = m_alevelentry[k - 1];
        --k;
    }
    m_alevelentry[k] = {priority, level};
    ++m_cLevelEntry;
    OnTopLevelChanged(levelOld);
}

void CPhysSet::PopCollisionLevel(int32_t priority)
{
    for (int k = 1; k < m_cLevelEntry; ++k) {
        if (m_alevelentry[k].priority != priority)
            continue;
        const int32_t levelOld = GetCollisionLevel();
        for (int i = k; i + 1 < m_cLevelEntry; ++i)
            m_alevelentry[i] = m_alevelentry[i + 1];
        --m_cLevelEntry;
        OnTopLevelChanged(levelOld);
        return;
    }
}

void CPhysSet::OnTopLevelChanged(int32_t levelOld)
{
    m_level = GetCollisionLevel();
    if (m_level == levelOld || !m_proot)
        return;
    if (m_proot->m_psoOwner == m_psoOwner)
        m_proot->RefreshLevel();
    else
        MarkChanged();
}

int32_t CPhysSet::GetLevel() const
{
    if (!m_proot)
        return -1;
    if (m_proot->m_level == 0 && m_proot->m_psoOwner != m_psoOwner && GetCollisionLevel() == 1)
        return 1;
    return m_proot->m_level;
}

void CPhysSet::MarkChanged()
{
    if (m_cShape <= 0 || !m_psubtree || m_iChanged >= 0)
        return;
    CAry<CPhysSet *> &ary = Xp().m_aryphyssetChanged;
    m_iChanged = ary.C();
    ary.Append(this);
}

void CPhysSet::Unregister()
{
    if (m_iChanged >= 0)
        Xp().m_aryphyssetChanged.RemoveIndexed(this, &CPhysSet::m_iChanged);
    m_iChanged = -1;
    if (m_psubtree)
        Xp().DetachSubtree(m_psubtree);
}

void CPhysSet::RefreshRoot()
{
    SPhysRoot *prootNew = SPhysRoot::PFromShapeSet(this);
    if (prootNew == m_proot)
        return;
    if (SPhysRoot *prootOld = m_proot) {
        prootOld->UnlinkSet(this);
        if (!prootOld->m_psetFirst)
            prootOld->SetLevel(-1);
    }
    if (prootNew) {
        prootNew->LinkSet(this);
        prootNew->RefreshLevel();
        prootNew->Wake();
    }
    MarkChanged();
}

void CPhysSet::RefreshRootTree()
{
    RefreshRoot();
    if (!m_psoOwner)
        return;
    for (CLo *plo = m_psoOwner->m_lolistChild.m_ploFirst; plo; plo = plo->m_linkSibling.m_ploNext) {
        if (!plo->FRemoved() && FIsSo(plo))
            static_cast<CSo *>(plo)->m_physSet.RefreshRootTree();
    }
}

void CPhysSet::Activate()
{
    m_fInWorld = true;
    RefreshRoot();
    for (int i = 0; i < m_cShape; ++i) {
        if (!m_ashape[i].fDisabled)
            m_ashape[i].fActive = 1;
    }
    if (m_psubtree && m_pdef) {
        SXform *amatCur = m_psubtree->AMatCurrent();
        SXform *amatPrev = m_psubtree->AMatPrevious();
        for (uint32_t i = 0; i < m_psubtree->cMatrix; ++i)
            amatCur[i] = amatPrev[i] = OwnerPaletteMatrix(m_psoOwner, m_pdef->aiBone[i]);
        LiftMotionShape(amatCur, amatPrev);
    }
    // Entered again even when its root stayed: a cleared query world has forgotten the set.
    MarkChanged();
}

void CPhysSet::Deactivate()
{
    m_fInWorld = false;
    for (int i = 0; i < m_cShape; ++i) {
        if (!m_ashape[i].fDisabled && m_ashape[i].fActive)
            LoseActive(m_ashape[i]);
    }
    RefreshRoot();
}

void CPhysSet::LoseActive(SPhysShape &shape)
{
    shape.fActive = 0;
    // Its damage attacks end with it; the next attack takes a new id.
    shape.idAttack = -1;
}

void CPhysSet::SavePreviousMatrices()
{
    if (!m_psubtree || !m_pdef || !m_psoOwner)
        return;
    m_stampPrevious = m_psoOwner->m_serialCache;
    SXform *amatPrev = m_psubtree->AMatPrevious();
    for (uint32_t i = 0; i < m_psubtree->cMatrix; ++i)
        amatPrev[i] = m_psoOwner->PaletteEntry(m_pdef->aiBone[i]);
    LiftMotionShape(amatPrev, nullptr);
}

void CPhysSet::UpdateCurrentMatrices()
{
    if (!m_psubtree || !m_pdef || !m_psoOwner)
        return;
    m_stampCurrent = m_psoOwner->m_serialCache;
    SXform *amatCur = m_psubtree->AMatCurrent();
    bool fMoved = false;
    for (uint32_t i = 0; i < m_psubtree->cMatrix; ++i) {
        const SXform &mat = m_psoOwner->PaletteEntry(m_pdef->aiBone[i]);
        for (int r = 0; r < 4 && !fMoved; ++r)
            fMoved = mat.row[r].x != amatCur[i].row[r].x || mat.row[r].y != amatCur[i].row[r].y ||
                     mat.row[r].z != amatCur[i].row[r].z;
        amatCur[i] = mat;
    }
    if (LiftMotionShape(amatCur, nullptr))
        fMoved = true;
    if (fMoved)
        MarkChanged();
}

bool CPhysSet::LiftMotionShape(SXform *amat, SXform *amatSecond)
{
    if (!m_psoOwner || !m_psubtree)
        return false;
    const int32_t cid = m_psoOwner->ClassId();
    if (cid < kcidStep || cid > kcidStepLast)
        return false;
    const SPhysShape *pshape = CStep::PMotionShape(m_psoOwner);
    if (!pshape || pshape->pset != this)
        return false;
    const int iMatrix = pshape->pdata->iMatrix;
    if (iMatrix < 0 || uint32_t(iMatrix) >= m_psubtree->cMatrix)
        return false;
    SXform &mat = amat[iMatrix];
    // The lowest point of the unit sphere under mat, along -z.
    const float zLowest = mat.row[3].z - std::sqrt(mat.row[0].z * mat.row[0].z + mat.row[1].z * mat.row[1].z +
                                                   mat.row[2].z * mat.row[2].z);
    const float zOwner = m_psoOwner->GetPosWorld().z;
    if (!(zLowest - 1.0f < zOwner))
        return false;
    mat.row[3].z += zOwner + 1.0f - zLowest;
    if (amatSecond)
        amatSecond[iMatrix] = mat;
    return true;
}

namespace {

CPhysSet::SMod *PModNew(int32_t cShape, int32_t nFill)
{
    void *pv = g_slotheapPhysSetMod.PvAlloc();
    if (!pv)
        return nullptr; // the layer pool is full
    CPhysSet::SMod *pmod = static_cast<CPhysSet::SMod *>(pv);
    const int32_t cAlloc = cShape > 0 ? CCapacityHeapRule(cShape) : 0;
    pmod->an =
        cAlloc ? static_cast<int32_t *>(PvAllocAligned(sizeof(int32_t) * size_t(cAlloc), 16)) : nullptr;
    pmod->c = cShape;
    pmod->cAlloc = cAlloc;
    pmod->pmodNext = nullptr;
    for (int32_t i = 0; i < cShape; ++i)
        pmod->an[i] = nFill;
    return pmod;
}

void ModFree(CPhysSet::SMod *pmod)
{
    MemFree(pmod->an);
    g_slotheapPhysSetMod.Free(pmod);
}

} // namespace

CPhysSet::SMod *CPhysSet::AddMod()
{
    if (!m_pmodFirst) {
        SMod *pmodBase = PModNew(m_cShape, -1);
        if (!pmodBase)
            return nullptr;
        for (int i = 0; i < m_cShape; ++i)
            pmodBase->an[i] = m_ashape[i].fDisabled ? 1 : 0;
        m_pmodFirst = pmodBase;
    }
    SMod *pmod = PModNew(m_cShape, -1);
    if (!pmod)
        return nullptr;
    SMod *pmodLast = m_pmodFirst;
    while (pmodLast->pmodNext)
        pmodLast = pmodLast->pmodNext;
    pmodLast->pmodNext = pmod;
    return pmod;
}

void CPhysSet::RemoveMod(SMod *pmod)
{
    SMod **ppmod = &m_pmodFirst;
    while (*ppmod && *ppmod != pmod)
        ppmod = &(*ppmod)->pmodNext;
    if (!*ppmod)
        return;
    *ppmod = pmod->pmodNext;
    ModFree(pmod);
    ReevaluateShapes();
    if (m_pmodFirst && !m_pmodFirst->pmodNext) {
        ModFree(m_pmodFirst);
        m_pmodFirst = nullptr;
    }
}

void CPhysSet::FreeMods()
{
    while (SMod *pmod = m_pmodFirst) {
        m_pmodFirst = pmod->pmodNext;
        ModFree(pmod);
    }
}

void CPhysSet::SetShapeOpinion(int i, int32_t n)
{
    if (i < 0 || i >= m_cShape)
        return;
    if (m_pmodFirst) {
        m_pmodFirst->an[i] = n;
        ReevaluateShape(i);
        return;
    }
    ApplyDisabled(i, n == 1);
}

void CPhysSet::ReevaluateShape(int i)
{
    if (i < 0 || i >= m_cShape)
        return;
    int32_t n = -1;
    for (const SMod *pmod = m_pmodFirst; pmod; pmod = pmod->pmodNext) {
        if (i < pmod->c && pmod->an[i] != -1)
            n = pmod->an[i];
    }
    ApplyDisabled(i, n == 1);
}

void CPhysSet::ApplyDisabled(int i, bool fDisabledNew)
{
    SPhysShape &shape = m_ashape[i];
    const uint8_t fDisabled = fDisabledNew ? 1 : 0;
    if (shape.fDisabled == fDisabled)
        return;
    shape.fDisabled = fDisabled;
    // Out of the world the active byte waits for the next activation.
    if (!m_psoOwner || !m_psoOwner->FAdded())
        return;
    if (fDisabled && shape.fActive)
        LoseActive(shape);
    else if (!fDisabled && !shape.fActive)
        shape.fActive = 1;
    MarkChanged();
}

void CPhysSet::ReevaluateShapes()
{
    for (int i = 0; i < m_cShape; ++i)
        ReevaluateShape(i);
}

void CPhysSet::EnableShape(SPhysShape *pshape)
{
    SetShapeOpinion(int(pshape - m_ashape), 0);
}

void CPhysSet::DisableShape(SPhysShape *pshape)
{
    SetShapeOpinion(int(pshape - m_ashape), 1);
}

void CPhysSet::EnableShapeRange(int iBegin, int iEnd)
{
    for (int i = iBegin < 0 ? 0 : iBegin; i < iEnd && i < m_cShape; ++i)
        SetShapeOpinion(i, 0);
}

void CPhysSet::DisableShapeRange(int iBegin, int iEnd)
{
    for (int i = iBegin < 0 ? 0 : iBegin; i < iEnd && i < m_cShape; ++i)
        SetShapeOpinion(i, 1);
}

namespace {

bool FShapeOfPart(const SPhysShape &shape, const void *pvPart)
{
    return shape.pdata && shape.pdata->ppvPart && *shape.pdata->ppvPart == pvPart;
}

} // namespace

void CPhysSet::EnablePart(const void *pvPart)
{
    for (int i = 0; i < m_cShape; ++i) {
        if (FShapeOfPart(m_ashape[i], pvPart))
            SetShapeOpinion(i, 0);
    }
}

void CPhysSet::DisablePart(const void *pvPart)
{
    for (int i = 0; i < m_cShape; ++i) {
        if (FShapeOfPart(m_ashape[i], pvPart))
            SetShapeOpinion(i, 1);
    }
}

SPhysShape *CPhysSet::PFindShapeOfPart(const void *pvPart) const
{
    for (int i = 0; i < m_cShape; ++i) {
        if (FShapeOfPart(m_ashape[i], pvPart))
            return &m_ashape[i];
    }
    return nullptr;
}

bool CPhysSet::FAllShapesDisabled() const
{
    for (int i = 0; i < m_cShape; ++i) {
        if (!m_ashape[i].fDisabled)
            return false;
    }
    return true;
}

void CPhysSet::RefreshTransforms()
{
    ++m_cTransformRefresh;
    UpdateCurrentMatrices();
}

void CPhysSet::Reregister()
{
    ++m_cReregister;
    UpdateCurrentMatrices();
}

void CPhysSet::FreeBody()
{
    // A despawned object's shapes must never be met by a query again.
    if (SPhysRoot *proot = m_proot) {
        proot->UnlinkSet(this);
        if (!proot->m_psetFirst)
            proot->SetLevel(-1);
    }
    Unregister();
    FreeMods();
    if (m_fShapesOwned)
        MemFree(m_ashape);
    MemFree(m_psubtree);
    m_fShapesOwned = false;
    m_ashape = nullptr;
    m_cShape = 0;
    m_psubtree = nullptr;
}

void CPhysSet::Release()
{
    FreeBody();
    m_fInWorld = false;
    m_precord = nullptr;
    m_pdef = nullptr;
    m_psoOwner = nullptr;
}
