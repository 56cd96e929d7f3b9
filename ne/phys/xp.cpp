#include "ne/phys/xp.h"

#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/core/slotheap.h"
#include "ne/environ/terrain.h"
#include "ne/math/physhit.h"
#include "ne/object/killvolume.h"
#include "ne/object/so.h"
#include "ne/phys/physroot.h"
#include "ne/phys/physset.h"
#include "ne/phys/physshape.h"
#include "ne/phys/slotheaps.h"
#include "ne/sound/contacteffects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

CXp::CXp()
{
    m_nodeRoot.Init();
}

CXp::~CXp()
{
    // Sets that outlive the query world must find themselves in no list and no tree.
    m_nodeRoot.FreeChildren(&g_slotheapPhysTree);
    for (CPhysSet *pset : m_aryphyssetChanged)
        pset->m_iChanged = -1;
    m_aryphyssetChanged.m_c = 0;
    for (int i = s_cLevel - 1; i >= 0; --i) {
        while (SPhysRoot *proot = m_aprootLevelFirst[i])
            UnlinkRoot(proot);
    }
}

void CXp::BuildLevels()
{
    SPhysTree *ptree = SPhysTree::PAlloc(&g_slotheapPhysTree);
    for (int i = 0; i < s_cLevel; ++i) {
        SPhysTreeNode &node = ptree->anode[i];
        node.Init();
        node.nodek = PHYSNODEK_Internal;
        node.ptreeChildren = SPhysTree::PAlloc(&g_slotheapPhysTree);
        node.bLevelMarker = uint8_t(i + 1);
        node.box = g_aabbEmpty;
    }
    m_nodeRoot.Init();
    m_nodeRoot.box = g_aabbEmpty;
    m_nodeRoot.nodek = PHYSNODEK_Internal;
    m_nodeRoot.cChild = s_cLevel;
    m_nodeRoot.ptreeChildren = ptree;
}

void CXp::Reset()
{
    m_fHold = 0;
    m_aquery.clear();
    m_idQueryNext = 0;
    // A reset over a live tree would otherwise lose its blocks.
    m_nodeRoot.FreeChildren(&g_slotheapPhysTree);
    BuildLevels();
    // Bodies that stayed in the world through the unload are entered again at the next refit:
    // the cleared tree forgot them.
    for (SPhysRoot *proot : m_aprootLevelFirst) {
        for (; proot; proot = proot->m_prootNext) {
            for (CPhysSet *pset = proot->m_psetFirst; pset; pset = pset->m_psetNext)
                pset->MarkChanged();
        }
    }
}

void CXp::Clear()
{
    m_nodeRoot.FreeChildren(&g_slotheapPhysTree);
    m_nodeRoot.Init();
    for (CPhysSet *pset : m_aryphyssetChanged)
        pset->m_iChanged = -1;
    m_aryphyssetChanged.m_c = 0;
    for (uint8_t &fDirty : m_afLevelDirty)
        fDirty = 0;
    ContactEffectsClear();
}

SPhysTreeNode *CXp::PLevelNode(int i)
{
    if (m_nodeRoot.nodek != PHYSNODEK_Internal || i < 0 || i >= m_nodeRoot.cChild)
        return nullptr;
    return &m_nodeRoot.ptreeChildren->anode[i];
}

void CXp::LinkRoot(SPhysRoot *proot)
{
    const int32_t level = proot->m_level;
    if (level < 0 || level >= s_cLevel)
        return;
    proot->m_prootPrev = m_aprootLevelLast[level];
    proot->m_prootNext = nullptr;
    (m_aprootLevelLast[level] ? m_aprootLevelLast[level]->m_prootNext : m_aprootLevelFirst[level]) = proot;
    m_aprootLevelLast[level] = proot;
}

void CXp::UnlinkRoot(SPhysRoot *proot)
{
    const int32_t level = proot->m_level;
    if (level < 0 || level >= s_cLevel)
        return;
    if (!proot->m_prootPrev && m_aprootLevelFirst[level] != proot)
        return; // not linked
    (proot->m_prootPrev ? proot->m_prootPrev->m_prootNext : m_aprootLevelFirst[level]) = proot->m_prootNext;
    (proot->m_prootNext ? proot->m_prootNext->m_prootPrev : m_aprootLevelLast[level]) = proot->m_prootPrev;
    proot->m_prootNext = proot->m_prootPrev = nullptr;
}

void CXp::DetachSubtree(SPhysSubtree *psubtree)
{
    if (psubtree->pnodeBack) {
        psubtree->pnodeBack->nodek = PHYSNODEK_Removed;
        psubtree->pnodeBack->psubtree = nullptr;
        psubtree->pnodeBack = nullptr;
    }
    if (psubtree->level >= 0 && psubtree->level < s_cLevel)
        m_afLevelDirty[psubtree->level] = 1;
    psubtree->level = -1;
}

namespace {

// One pending step of the walk: nodes to visit and the set they belong to (none above sets).
struct SWalkEntry
{
    int32_t level;
    int32_t cNode;
    const SPhysTreeNode *anode;
    SPhysShape *ashape;
    const SXform *amat;
    const SXform *amatPrev;
};

void NodeBox(const SPhysTreeNode &node, const SWalkEntry &entry, SAabb &out)
{
    if (node.iMatrix < 0 || !entry.amat) {
        out = node.box;
        return;
    }
    SAabb::Transform(node.box, entry.amat[node.iMatrix], out);
    if ((entry.level == 2 || entry.level == 4) && entry.amatPrev) {
        SAabb boxPrev;
        SAabb::Transform(node.box, entry.amatPrev[node.iMatrix], boxPrev);
        SAabb::Union(out, boxPrev, out);
    }
}

bool FOverlaps(const SVec4 &qmin, const SVec4 &qmax, const SAabb &box)
{
    return qmin.x < box.max.x && box.min.x < qmax.x && qmin.y < box.max.y && box.min.y < qmax.y &&
           qmin.z < box.max.z && box.min.z < qmax.z;
}

constexpr int kcOutReserve = 4096;
constexpr int kcWalkInitial = 1024;

} // namespace

void CXp::QueryBroadphase(const SVec4 &a, const SVec4 &b, const SPhysFilter *pfilter,
                          CScratchAry<SPhysShape *> &out) const
{
    if (m_nodeRoot.nodek != PHYSNODEK_Internal)
        return;
    const SVec4 qmin = VecMin(a, b), qmax = VecMax(a, b);
    out.Reserve(kcOutReserve);
    // The output's frame is no longer innermost below: it is appended to only while room
    // remains, never grown.
    CAllocStackFrame frame;
    CScratchAry<SWalkEntry> aryentry(kcWalkInitial);
    aryentry.Append({-1, m_nodeRoot.cChild, m_nodeRoot.ptreeChildren->anode, nullptr, nullptr, nullptr});
    while (aryentry.C() > 0) {
        const SWalkEntry entry = aryentry[aryentry.C() - 1];
        --aryentry.m_c;
        for (int k = 0; k < entry.cNode; ++k) {
            const SPhysTreeNode &node = entry.anode[k];
            if (node.nodek == PHYSNODEK_Removed || node.nodek == PHYSNODEK_Empty)
                continue;
            SAabb box;
            NodeBox(node, entry, box);
            if (!FOverlaps(qmin, qmax, box))
                continue;
            switch (node.nodek) {
            case PHYSNODEK_Internal:
                if (node.cChild > 0 &&
                    !aryentry.Append({node.bLevelMarker ? int32_t(node.bLevelMarker) - 1 : entry.level,
                                      node.cChild, node.ptreeChildren->anode, entry.ashape, entry.amat,
                                      entry.amatPrev}))
                    FatalOutOfMemory(sizeof(SWalkEntry), "broadphase walk");
                break;
            case PHYSNODEK_Shape: {
                if (!entry.ashape)
                    break;
                SPhysShape *pshape = &entry.ashape[node.iShape];
                if (!pshape->fActive)
                    break;
                if (pfilter && pfilter->pfn &&
                    !pfilter->pfn(pfilter->pvContext, pshape, entry.ashape, entry.amat))
                    break;
                if (out.C() < out.m_cAlloc)
                    out[out.m_c++] = pshape;
                break;
            }
            case PHYSNODEK_Subtree: {
                const SPhysSubtree *psubtree = node.psubtree;
                if (psubtree && psubtree->cNode > 0 &&
                    !aryentry.Append({entry.level, int32_t(psubtree->cNode), psubtree->ANode(),
                                      psubtree->ashape, psubtree->AMatCurrent(), psubtree->AMatPrevious()}))
                    FatalOutOfMemory(sizeof(SWalkEntry), "broadphase walk");
                break;
            }
            default:
                break;
            }
        }
    }
}

void CXp::QueryBroadphaseSweep(const SVec4 &a, const SVec4 &b, const SVec4 &grow, const SPhysFilter *pfilter,
                               CScratchAry<SPhysShape *> &out) const
{
    const SVec4 g = WithW(grow, 0.0f);
    QueryBroadphase(VecMin(a, b) - g, VecMax(a, b) + g, pfilter, out);
}

void CXp::QueryBroadphaseSphere(const SVec4 &sphere, const SPhysFilter *pfilter,
                                CScratchAry<SPhysShape *> &out) const
{
    const SVec4 r = {sphere.w, sphere.w, sphere.w, 0.0f};
    const SVec4 c = WithW(sphere, 0.0f);
    QueryBroadphase(c - r, c + r, pfilter, out);
}

namespace {

// The box a set is entered under: its enabled shapes under the current matrices, and under the
// previous ones too on the swept levels when they differ; a set with no enabled shape stands
// at its owner's position.
SAabb SetTreeBox(const CPhysSet &set, int level)
{
    SAabb box = g_aabbEmpty;
    const bool fSwept = (level == 2 || level == 4) && set.m_stampCurrent != set.m_stampPrevious;
    for (int i = 0; i < set.m_cShape; ++i) {
        const SPhysShape &shape = set.m_ashape[i];
        if (shape.fDisabled)
            continue;
        SAabb boxShape;
        shape.GetWorldBox(boxShape);
        SAabb::Union(box, boxShape, box);
        if (fSwept) {
            SXform mPrev;
            shape.GetPrevWorldMatrix(mPrev);
            SAabb::Transform(shape.pdata->LocalBox(), mPrev, boxShape);
            SAabb::Union(box, boxShape, box);
        }
    }
    if (box.min.x > box.max.x && box.min.y > box.max.y && box.min.z > box.max.z) {
        const SVec4 pos = set.m_psoOwner ? set.m_psoOwner->GetPosWorld() : SVec4{0, 0, 0, 1};
        box.min = box.max = pos;
    }
    return box;
}

bool FBoxFinite(const SAabb &box)
{
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

} // namespace

void CXp::RefitTree()
{
    ProcessQueuedBundles();
    const int cChanged = m_aryphyssetChanged.C();
    bool fDirty = false;
    for (uint8_t f : m_afLevelDirty)
        fDirty = fDirty || f;
    if (cChanged == 0 && !fDirty)
        return;
    // A world that was never reset gets its level branches here.
    if (m_nodeRoot.nodek != PHYSNODEK_Internal)
        BuildLevels();

    CAllocStackFrame frame;
    for (CPhysSet *pset : m_aryphyssetChanged) {
        if (pset->m_psubtree)
            DetachSubtree(pset->m_psubtree);
    }
    // Counting sort by level, -1 first; the array order holds within a level.
    constexpr int kcBucket = s_cLevel + 1;
    int aiStart[kcBucket + 1] = {};
    CScratchAry<int8_t> arylevel(cChanged);
    for (int i = 0; i < cChanged; ++i) {
        int level = m_aryphyssetChanged[i]->GetLevel();
        if (level < -1 || level >= s_cLevel)
            level = -1;
        arylevel.Append(int8_t(level));
        ++aiStart[level + 2];
    }
    for (int k = 1; k <= kcBucket; ++k)
        aiStart[k] += aiStart[k - 1];
    CScratchAry<CPhysSet *> arysorted(cChanged);
    arysorted.m_c = cChanged;
    {
        int aiNext[kcBucket];
        for (int k = 0; k < kcBucket; ++k)
            aiNext[k] = aiStart[k];
        for (int i = 0; i < cChanged; ++i)
            arysorted[aiNext[arylevel[i] + 1]++] = m_aryphyssetChanged[i];
    }

    // Owners whose bounds are not finite, held weakly until the tree is done.
    CScratchAry<CBasic *> arykill(cChanged);
    for (int level = 0; level < s_cLevel; ++level) {
        SPhysTreeBuilder builder = {PLevelNode(level), &g_slotheapPhysTree};
        const int iBegin = aiStart[level + 1], iEnd = aiStart[level + 2];
        if (iEnd > iBegin)
            m_afLevelDirty[level] = 1;
        for (int i = iBegin; i < iEnd; ++i) {
            CPhysSet *pset = arysorted[i];
            if (!pset->m_psubtree)
                continue;
            const SAabb box = SetTreeBox(*pset, level);
            if (!FBoxFinite(box)) {
                if (pset->m_psoOwner && arykill.C() < arykill.m_cAlloc) {
                    CBasic **ppbasic = &arykill[arykill.m_c++];
                    *ppbasic = nullptr;
                    TakeObjectRef(ppbasic, pset->m_psoOwner);
                }
                continue;
            }
            SPhysTreeNode leaf;
            leaf.Init();
            leaf.box = box;
            leaf.nodek = PHYSNODEK_Subtree;
            leaf.iMatrix = -1;
            const size_t cbRecord = SPhysSubtree::CbFor(pset->m_psubtree->cMatrix, pset->m_psubtree->cNode);
            leaf.cbRecord = uint16_t(cbRecord < 0xffff ? cbRecord : 0xffff);
            leaf.psubtree = pset->m_psubtree;
            pset->m_psubtree->level = level;
            builder.Insert(leaf);
        }
        if (m_afLevelDirty[level]) {
            builder.Compact();
            builder.Refit();
            m_afLevelDirty[level] = 0;
        }
    }
    for (CPhysSet *pset : m_aryphyssetChanged)
        pset->m_iChanged = -1;
    m_aryphyssetChanged.m_c = 0;

    // An object whose bounds became non-finite is killed as if it had entered a kill volume.
    for (CBasic *&pbasic : arykill) {
        if (pbasic)
            PKillObject(static_cast<CLo *>(pbasic), nullptr);
        DropObjectRef(&pbasic);
    }
}

void CXp::SetQueryHold(bool fHold)
{
    const uint8_t fHoldNew = fHold ? 1 : 0;
    if (fHoldNew == m_fHold)
        return;
    m_fHold = fHoldNew;
    // Held bundles start here once bundles can be queued.
}

void CXp::ProcessQueuedBundles()
{
    // One at a time, in queue order: a listener may queue or cancel others as it hears its own.
    while (!m_fHold && !m_aquery.empty()) {
        SQueuedQuery query = std::move(m_aquery.front());
        m_aquery.erase(m_aquery.begin());
        std::vector<float> auHit(query.m_aseg.size());
        CastRayBatch(int(query.m_aseg.size()), query.m_aseg.data(), &query.m_filter, auHit.data());
        if (query.m_plistener)
            query.m_plistener->OnQueryComplete(query.m_id, int(auHit.size()), auHit.data());
    }
}

int32_t CXp::QueueQuery(int32_t querykind, int cseg, const SRaySegment *aseg, const SRaySetFilter &filter,
                        uint32_t grf, CXpQueryListener *plistener)
{
    const int32_t id = m_idQueryNext;
    m_idQueryNext = m_idQueryNext >= INT32_MAX - 2 ? 2 : m_idQueryNext + 2;
    m_aquery.push_back({id, querykind, grf, std::vector<SRaySegment>(aseg, aseg + std::max(cseg, 0)), filter, plistener});
    return id;
}

void CXp::CancelQueuedQuery(int32_t idQuery)
{
    std::erase_if(m_aquery, [&](const SQueuedQuery &query) { return query.m_id == idQuery; });
}

void CXp::RunStepPass(uint32_t)
{
    // No body steps in the query world yet; the shape sets move with their objects.
}

void CXp::SolveIslands(uint32_t)
{
    // No contact island can form before bodies step here.
}

namespace {

constexpr float kzWorldBottom = -100000.0f;

// The terrain's upward normal at p from its heights one unit to either side.
SVec4 TerrainNormal(const CTerrain &terrain, const SVec4 &p, float z)
{
    auto height = [&](float dx, float dy) {
        const SVec4 q = {p.x + dx, p.y + dy, p.z, 1.0f};
        const int32_t idAt = terrain.CellIdAt(q);
        return idAt >= 0 ? terrain.SampleHeight(idAt, q, 0) : z;
    };
    const float dzdx = (height(1.0f, 0.0f) - height(-1.0f, 0.0f)) * 0.5f;
    const float dzdy = (height(0.0f, 1.0f) - height(0.0f, -1.0f)) * 0.5f;
    const float len = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0f);
    return {-dzdx / len, -dzdy / len, 1.0f / len, 0.0f};
}

// Query filters over the older shape and set filters.
bool FShapeFilterAccepts(void *pvContext, const SPhysShape *pshape, const SPhysShape *, const SXform *)
{
    const SPhysShapeFilter *pfilter = static_cast<const SPhysShapeFilter *>(pvContext);
    return pfilter->pfn(pfilter->pvContext, pshape);
}

bool FSetFilterAccepts(void *pvContext, const SPhysShape *pshape, const SPhysShape *, const SXform *)
{
    const SRaySetFilter *pfilter = static_cast<const SRaySetFilter *>(pvContext);
    return pfilter->pfn(pfilter->pvContext, pshape->pset);
}

} // namespace

int CXp::CastVerticalProbe(const SVec4 &pos, float zBelow, float zAbove, float *azHit, int czMax) const
{
    float az[64];
    int cz = 0;
    const SVec4 posTop = {pos.x, pos.y, zAbove, 1.0f};
    if (g_pterrain && g_pterrain->FRootResident()) {
        const int32_t id = g_pterrain->CellIdAt(posTop);
        const float z = id >= 0 ? g_pterrain->SampleHeight(id, posTop, 0) : zBelow - 1.0f;
        if (id >= 0 && z >= zBelow && z <= zAbove)
            az[cz++] = z;
    }
    const SVec4 posBottom = {pos.x, pos.y, zBelow, 1.0f};
    {
        CAllocStackFrame frame;
        CScratchAry<SPhysShape *> aryshape;
        QueryBroadphase(posTop, posBottom, nullptr, aryshape);
        for (const SPhysShape *pshape : aryshape) {
            SPhysHit hit;
            if (cz < int(std::size(az)) && pshape->CastSegment(posTop, posBottom, 1, &hit) > 0 &&
                hit.uEntry <= 1.0f)
                az[cz++] = zAbove + (zBelow - zAbove) * hit.uEntry;
        }
    }
    std::sort(az, az + cz, [](float a, float b) { return a > b; });
    const int czOut = std::min(cz, czMax);
    std::copy(az, az + czOut, azHit);
    return czOut;
}

void CXp::CastRayBatch(int cseg, const SRaySegment *aseg, const SRaySetFilter *pfilter, float *auHit) const
{
    constexpr float kuNone = 2.0f;
    const SPhysFilter filter = {FSetFilterAccepts, const_cast<SRaySetFilter *>(pfilter)};
    const SPhysFilter *pfilterShape = pfilter && pfilter->pfn ? &filter : nullptr;
    for (int i = 0; i < cseg; ++i) {
        auHit[i] = kuNone;
        CAllocStackFrame frame;
        CScratchAry<SPhysShape *> aryshape;
        QueryBroadphase(aseg[i].posStart, aseg[i].posEnd, pfilterShape, aryshape);
        for (const SPhysShape *pshape : aryshape) {
            SPhysHit hit;
            if (pshape->CastSegment(aseg[i].posStart, aseg[i].posEnd, 1, &hit) > 0 && hit.uEntry > 0.0f &&
                hit.uEntry < auHit[i])
                auHit[i] = hit.uEntry;
        }
    }
}

bool CXp::CastVerticalProbe(const SVec4 &pos, const SVec4 &extents, SVec4 *ppos, const SPhysShape **ppshape,
                            SVec4 *pnormal, int32_t *pmaterial, const SPhysShapeFilter *pfilter) const
{
    const float zTop = pos.z + extents.y;
    const float zBottom = pos.z + extents.x;
    if (!(zTop > zBottom))
        return false;
    const SVec4 posTop = {pos.x, pos.y, zTop, 1.0f};
    const SVec4 posBottom = {pos.x, pos.y, zBottom, 1.0f};
    float uBest = 2.0f;
    SVec4 posBest = posTop, normalBest = {0, 0, 1, 0};
    const SPhysShape *pshapeBest = nullptr;
    int32_t materialBest = -1;
    {
        CAllocStackFrame frame;
        CScratchAry<SPhysShape *> aryshape;
        const SPhysFilter filter = {FShapeFilterAccepts, const_cast<SPhysShapeFilter *>(pfilter)};
        QueryBroadphase(posTop, posBottom, pfilter && pfilter->pfn ? &filter : nullptr, aryshape);
        for (const SPhysShape *pshape : aryshape) {
            SPhysHit hit;
            if (pshape->CastSegment(posTop, posBottom, 1, &hit) <= 0 || hit.uEntry > 1.0f ||
                hit.uEntry >= uBest)
                continue;
            uBest = hit.uEntry;
            posBest = WithW(posTop + (posBottom - posTop) * uBest, 1.0f);
            normalBest = {hit.planeEntry.x, hit.planeEntry.y, hit.planeEntry.z, 0.0f};
            pshapeBest = pshape;
            materialBest = GetShapeMaterial(*pshape, hit.iEntry, posBest);
        }
    }
    if (g_pterrain && g_pterrain->FRootResident()) {
        const int32_t id = g_pterrain->CellIdAt(posTop);
        const float z = id >= 0 ? g_pterrain->SampleHeight(id, posTop, 0) : zBottom - 1.0f;
        const float u = (zTop - z) / (zTop - zBottom);
        if (id >= 0 && u >= 0.0f && u <= 1.0f && u < uBest) {
            uBest = u;
            posBest = {pos.x, pos.y, z, 1.0f};
            normalBest = TerrainNormal(*g_pterrain, posBest, z);
            pshapeBest = nullptr;
            materialBest = g_pterrain->GetSurfaceMaterial(id, posBest);
        }
    }
    if (uBest > 1.0f)
        return false;
    if (ppos)
        *ppos = posBest;
    if (ppshape)
        *ppshape = pshapeBest;
    if (pnormal)
        *pnormal = normalBest;
    if (pmaterial)
        *pmaterial = materialBest;
    return true;
}

bool CXp::CastVerticalProbeUnbounded(const SVec4 &pos, SVec4 *ppos) const
{
    return CastVerticalProbe(pos, {kzWorldBottom - pos.z, 0.0f, 0.0f, 0.0f}, ppos, nullptr, nullptr, nullptr,
                             nullptr);
}
