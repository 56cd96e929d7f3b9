// World object queries by name and by class over the world's indexes.

#include "ne/world/worldquery.h"

#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/world/worldmgr.h"

#include <bit>
#include <cassert>

namespace {

constexpr int32_t kBestDepthNone = 0x7fffffff;

// An owner that forms no scope of its own. Only proxy-file records can be
// transparent, and they are not built yet.
bool FIsTransparentOwner(const CSpawnable *)
{
    return false;
}

const CSpawnable *PEffective(const CSpawnable *pspawn)
{
    while (pspawn && FIsTransparentOwner(pspawn))
        pspawn = pspawn->m_pspawnOwner;
    return pspawn;
}

bool FIsSelfOrOwnerOf(const CSpawnable *pspawn, const CSpawnable *pspawnOf)
{
    for (const CSpawnable *pspawnCur = pspawnOf; pspawnCur; pspawnCur = pspawnCur->m_pspawnOwner) {
        if (pspawnCur == pspawn)
            return true;
    }
    return false;
}

// One query's state.
template <class TAry> struct SObjectQuery
{
    uint32_t m_grfq;
    CLo *m_ploRef;
    const CSpawnable *m_pspawnScope;
    TAry *m_paryplo;
    int32_t m_depthBest = kBestDepthNone;
    bool m_fMarked = false;

    void SetMarks()
    {
        const uint32_t rel = m_grfq & QUERYF_RelationMask;
        if (!m_ploRef || !(rel & (QUERYF_SelfOrDescendant | QUERYF_Ancestor | QUERYF_Nearest | QUERYF_SelfOrAncestor)))
            return;
        uint16_t mark = 1;
        for (CLo *plo = m_ploRef; plo; plo = plo->m_pParent)
            plo->m_wQueryMark = mark++;
        m_fMarked = true;
    }
    void ClearMarks()
    {
        if (!m_fMarked)
            return;
        for (CLo *plo = m_ploRef; plo; plo = plo->m_pParent)
            plo->m_wQueryMark = 0;
        m_fMarked = false;
    }

    bool FOwnerPasses(const CSpawnable *pspawnOwner) const
    {
        switch (m_grfq & QUERYF_OwnerMask) {
        case QUERYF_AnyOwner:
            return true;
        case QUERYF_SameOwner:
            return PEffective(m_pspawnScope) == PEffective(pspawnOwner);
        case QUERYF_OwnedBy:
            return pspawnOwner && FIsSelfOrOwnerOf(PEffective(m_pspawnScope), pspawnOwner);
        case QUERYF_InScope:
            return PEffective(pspawnOwner) && FIsSelfOrOwnerOf(PEffective(pspawnOwner), m_pspawnScope);
        case QUERYF_ExactOwner:
            return pspawnOwner == m_pspawnScope;
        default:
            return false;
        }
    }

    bool FRelationPasses(CLo *plo)
    {
        switch (m_grfq & QUERYF_RelationMask) {
        case QUERYF_SelfOrDescendant:
            for (CLo *ploCur = plo; ploCur; ploCur = ploCur->m_pParent) {
                if (ploCur->m_wQueryMark)
                    return ploCur->m_wQueryMark == 1;
            }
            return false;
        case QUERYF_Child:
            return plo->m_pParent == m_ploRef;
        case QUERYF_Ancestor:
            return plo->m_wQueryMark > 1;
        case QUERYF_SelfOrAncestor:
            return plo->m_wQueryMark > 0;
        case QUERYF_Nearest:
            for (CLo *ploCur = plo; ploCur; ploCur = ploCur->m_pParent) {
                const int32_t mark = ploCur->m_wQueryMark;
                if (!mark)
                    continue;
                if (mark < m_depthBest) {
                    m_depthBest = mark;
                    m_paryplo->m_c = 0; // unrelated or farther matches go
                    return true;
                }
                if (mark == m_depthBest)
                    return true;
            }
            return m_depthBest == kBestDepthNone;
        default:
            return true;
        }
    }

    void AddMatch(CLo *plo)
    {
        if ((m_grfq & QUERYF_AddedOnly) && !plo->FAdded())
            return;
        if (!FRelationPasses(plo))
            return;
        // Proxy sites resolve to the object itself until the sites land.
        CLo **pplo = m_paryplo->PAppend();
        if (pplo)
            *pplo = plo;
    }
};

// Pre-order walk of the objects attached below plo (plo excluded). The
// stack grows with the tree.
template <class F> void WalkDescendants(CLo *plo, F f)
{
    if (!FIsSo(plo))
        return;
    CAry<CLo *> aryploStack(MEMK_Object);
    aryploStack.Append(static_cast<CSo *>(plo)->m_lolistChild.m_ploFirst);
    while (!aryploStack.FEmpty()) {
        CLo *ploCur = aryploStack[aryploStack.C() - 1];
        aryploStack.RemoveAt(aryploStack.C() - 1);
        if (!ploCur)
            continue;
        f(ploCur);
        aryploStack.Append(LoSiblings::PNext(ploCur));
        if (FIsSo(ploCur))
            aryploStack.Append(static_cast<CSo *>(ploCur)->m_lolistChild.m_ploFirst);
    }
}

// Keeps a query from running inside another's match callback.
struct SQueryGuard
{
    explicit SQueryGuard(bool *pfRunning) : m_pfRunning(pfRunning)
    {
        assert(!*pfRunning && "a world query may not run inside another");
        *pfRunning = true;
    }
    ~SQueryGuard() { *m_pfRunning = false; }
    bool *m_pfRunning;
};

template <class TAry>
bool FQueryByName(CWorldManager *pworld, uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope,
                  TAry *paryplo)
{
    if (!pworld->ParseQueryScope(&grfq, ploRef, &pspawnScope) || nameid == ~0ull)
        return false;
    grfq &= ~uint32_t(QUERYF_NoHierarchyShortcut);
    SQueryGuard guard(&pworld->m_fQueryRunning);
    SObjectQuery<TAry> query{grfq, ploRef, pspawnScope, paryplo};
    query.SetMarks();
    auto visit = [&query, nameid](SLoList *plist, const CSpawnable *pspawnL) {
        for (CLo *plo = plist->m_ploFirst; plo;) {
            CLo *ploNext = plo->m_linkNameOwner.m_ploNext;
            if (plo->NameId() == nameid && (!pspawnL || PEffective(plo->m_pspawnOwner) == pspawnL) &&
                query.FOwnerPasses(plo->m_pspawnOwner))
                query.AddMatch(plo);
            plo = ploNext;
        }
    };
    switch (grfq & QUERYF_OwnerMask) {
    case QUERYF_AnyOwner:
    case QUERYF_OwnedBy:
        for (CLo *plo = pworld->PObjectNameBucket(nameid)->m_ploFirst; plo; plo = LoNameList::PNext(plo)) {
            if (plo->NameId() == nameid && query.FOwnerPasses(plo->m_pspawnOwner))
                query.AddMatch(plo);
        }
        break;
    case QUERYF_SameOwner:
    case QUERYF_ExactOwner:
        for (CLo *plo = pworld->PNameOwnerBucket(nameid, PEffective(pspawnScope))->m_ploFirst; plo;
             plo = LoNameOwnerList::PNext(plo)) {
            if (plo->NameId() == nameid && query.FOwnerPasses(plo->m_pspawnOwner))
                query.AddMatch(plo);
        }
        break;
    case QUERYF_InScope:
        for (const CSpawnable *pspawnL = PEffective(pspawnScope); pspawnL;
             pspawnL = PEffective(pspawnL->m_pspawnOwner))
            visit(pworld->PNameOwnerBucket(nameid, pspawnL), pspawnL);
        break;
    default:
        break;
    }
    query.ClearMarks();
    return true;
}

template <class TAry>
bool FQueryByClass(CWorldManager *pworld, uint32_t grfq, int32_t cid, CLo *ploRef, CSpawnable *pspawnScope,
                   TAry *paryplo)
{
    const SClassRecord *pclassrec = PClassRecordFromClassId(cid);
    if (!pworld->ParseQueryScope(&grfq, ploRef, &pspawnScope) || !pclassrec)
        return false;
    SQueryGuard guard(&pworld->m_fQueryRunning);
    SObjectQuery<TAry> query{grfq, ploRef, pspawnScope, paryplo};
    query.SetMarks();
    const int32_t cidLast = pclassrec->m_cidLast;
    auto consider = [&query, cid, cidLast](CLo *plo) {
        const int32_t cidObj = plo->ClassId();
        if (cidObj >= cid && cidObj <= cidLast && query.FOwnerPasses(plo->m_pspawnOwner))
            query.AddMatch(plo);
    };
    const uint32_t rel = grfq & QUERYF_RelationMask;
    if (rel == QUERYF_Child && !(grfq & QUERYF_NoHierarchyShortcut)) {
        for (CLo *plo = static_cast<CSo *>(ploRef)->m_lolistChild.m_ploFirst; plo; plo = LoSiblings::PNext(plo))
            consider(plo);
    } else if (rel == QUERYF_SelfOrDescendant && !(grfq & QUERYF_NoHierarchyShortcut)) {
        WalkDescendants(ploRef, consider);
    } else {
        for (int32_t cidCur = cid; cidCur <= cidLast; ++cidCur) {
            for (CLo *plo = pworld->PObjectListOfType(cidCur)->m_ploFirst; plo;) {
                CLo *ploNext = LoTypeList::PNext(plo);
                consider(plo);
                plo = ploNext;
            }
        }
    }
    query.ClearMarks();
    return true;
}

} // namespace

bool CWorldManager::ParseQueryScope(uint32_t *pgrfq, CLo *ploRef, CSpawnable **ppspawnScope) const
{
    uint32_t grfq = *pgrfq;
    CSpawnable *pspawnScope = *ppspawnScope;
    if (!(grfq & QUERYF_RelationMask))
        grfq |= ploRef ? QUERYF_Nearest : QUERYF_Anywhere;
    if (!(grfq & QUERYF_OwnerMask)) {
        if (pspawnScope)
            grfq |= QUERYF_OwnedBy;
        else
            grfq |= (grfq & QUERYF_Anywhere) ? QUERYF_AnyOwner : QUERYF_InScope;
    }
    if (!(grfq & QUERYF_ThirdMask))
        grfq |= QUERYF_ThirdB;
    constexpr uint32_t kgrfGroups = QUERYF_RelationMask | QUERYF_OwnerMask | QUERYF_ThirdMask;
    if (std::popcount(grfq & kgrfGroups) != 3)
        return false;
    const uint32_t rel = grfq & QUERYF_RelationMask;
    if (!ploRef && rel != QUERYF_Anywhere)
        return false;
    if (grfq & QUERYF_AnyOwner) {
        if (pspawnScope)
            return false;
    } else if (!pspawnScope) {
        if (!ploRef)
            return false;
        pspawnScope = ploRef->m_pspawnOwner;
    }
    if ((rel == QUERYF_SelfOrDescendant || rel == QUERYF_Child) && !FIsSo(ploRef))
        return false;
    *pgrfq = grfq;
    *ppspawnScope = pspawnScope;
    return true;
}

bool CWorldManager::QueryObjectsByName(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope,
                                       CAry<CLo *> *paryplo)
{
    return FQueryByName(this, grfq, nameid, ploRef, pspawnScope, paryplo);
}

bool CWorldManager::QueryObjectsByClass(uint32_t grfq, int32_t cid, CLo *ploRef, CSpawnable *pspawnScope,
                                        CAry<CLo *> *paryplo)
{
    return FQueryByClass(this, grfq, cid, ploRef, pspawnScope, paryplo);
}

CLo *CWorldManager::PFindObjectByName(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope)
{
    CAllocStackFrame frame;
    CScratchAry<CLo *> aryplo(0, MEMK_Object);
    FQueryByName(this, grfq, nameid, ploRef, pspawnScope, &aryplo);
    return aryplo.C() ? aryplo[0] : nullptr;
}

CLo *CWorldManager::PFindObjectByClass(uint32_t grfq, int32_t cid, CLo *ploRef, CSpawnable *pspawnScope)
{
    CAllocStackFrame frame;
    CScratchAry<CLo *> aryplo(0, MEMK_Object);
    FQueryByClass(this, grfq, cid, ploRef, pspawnScope, &aryplo);
    return aryplo.C() ? aryplo[0] : nullptr;
}
