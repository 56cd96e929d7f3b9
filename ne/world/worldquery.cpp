// World object queries by name and by class over the world's indexes.

#include "ne/world/worldquery.h"

#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <bit>
#include <cassert>

namespace {

constexpr int32_t kBestDepthNone = 0x7fffffff;

const CSpawnable *PEffective(const CSpawnable *pspawn)
{
    return PEffectiveOwner(pspawn);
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
        if (!m_ploRef ||
            !(rel & (QUERYF_SelfOrDescendant | QUERYF_Ancestor | QUERYF_Nearest | QUERYF_SelfOrAncestor)))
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
        if (m_grfq & QUERYF_ResolveProxySite) {
            plo = PResolveProxySite(plo);
            if (!plo)
                return;
        }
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

template <class TAry> bool FContains(const TAry *paryplo, const CLo *plo)
{
    for (int i = 0; i < paryplo->C(); ++i) {
        if ((*paryplo)[i] == plo)
            return true;
    }
    return false;
}

// The proxy name of an owner: a node's name; -1 for anything else.
uint64_t ProxyNameOf(const CSpawnable *pspawn)
{
    return FIsProxyFile(pspawn) ? static_cast<const CProxyFile *>(pspawn)->m_nameid : ~0ull;
}

// Matches the names anameid[0..cnameid) against the owner chain from
// pspawn up, the last name against pspawn itself. True with the owner above
// the matched path in *ppspawnAbove.
bool FMatchOwnerPath(const CSpawnable *pspawn, const uint64_t *anameid, int cnameid,
                     const CSpawnable **ppspawnAbove)
{
    for (int i = cnameid - 1; i >= 0; --i) {
        if (!pspawn || ProxyNameOf(pspawn) != anameid[i])
            return false;
        pspawn = pspawn->m_pspawnOwner;
    }
    *ppspawnAbove = pspawn;
    return true;
}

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
    auto consider = [&query, nameid](CLo *plo) {
        if (plo->NameId() == nameid && query.FOwnerPasses(plo->m_pspawnOwner))
            query.AddMatch(plo);
    };
    switch (grfq & QUERYF_OwnerMask) {
    case QUERYF_AnyOwner:
    case QUERYF_OwnedBy: {
        LoNameList::CIter iter(pworld->PObjectNameBucket(nameid));
        while (CLo *plo = iter.PNext())
            consider(plo);
        break;
    }
    case QUERYF_SameOwner:
    case QUERYF_ExactOwner: {
        LoNameOwnerList::CIter iter(pworld->PNameOwnerBucket(nameid, pspawnScope));
        while (CLo *plo = iter.PNext())
            consider(plo);
        break;
    }
    case QUERYF_InScope:
        for (const CSpawnable *pspawnL = PEffective(pspawnScope); pspawnL;
             pspawnL = PEffective(pspawnL->m_pspawnOwner)) {
            LoNameOwnerList::CIter iter(pworld->PNameOwnerBucket(nameid, pspawnL));
            while (CLo *plo = iter.PNext()) {
                if (PEffective(plo->m_pspawnOwner) == pspawnL)
                    consider(plo);
            }
        }
        break;
    default:
        break;
    }
    // A named proxy file finds the first object its set placed for it.
    for (CProxyFile *pproxy = pworld->PProxyFileNameBucket(nameid)->m_pproxyFirst; pproxy;
         pproxy = pproxy->m_pproxyNext) {
        if (pproxy->m_nameid != nameid || !pproxy->FNamed())
            continue;
        CLo *plo = PGroupFirstChild(pproxy);
        if (!plo || (plo->NameId() == nameid && FContains(paryplo, plo)))
            continue;
        if (query.FOwnerPasses(pproxy->m_pspawnOwner))
            query.AddMatch(plo);
    }
    query.ClearMarks();
    return true;
}

template <class TAry>
bool FQueryByNameList(CWorldManager *pworld, uint32_t grfq, const uint64_t *anameid, int cnameid, CLo *ploRef,
                      CSpawnable *pspawnScope, TAry *paryplo)
{
    if (!pworld->ParseQueryScope(&grfq, ploRef, &pspawnScope) || cnameid <= 0)
        return false;
    for (int i = 0; i < cnameid; ++i) {
        if (anameid[i] == ~0ull)
            return false;
    }
    grfq &= ~uint32_t(QUERYF_NoHierarchyShortcut);
    SQueryGuard guard(&pworld->m_fQueryRunning);
    SObjectQuery<TAry> query{grfq, ploRef, pspawnScope, paryplo};
    query.SetMarks();
    const uint64_t nameid = anameid[cnameid - 1];
    {
        LoNameList::CIter iter(pworld->PObjectNameBucket(nameid));
        while (CLo *plo = iter.PNext()) {
            const CSpawnable *pspawnAbove = nullptr;
            if (plo->NameId() == nameid &&
                FMatchOwnerPath(plo->m_pspawnOwner, anameid, cnameid - 1, &pspawnAbove) &&
                query.FOwnerPasses(pspawnAbove))
                query.AddMatch(plo);
        }
    }
    for (CProxyFile *pproxy = pworld->PProxyFileNameBucket(nameid)->m_pproxyFirst; pproxy;
         pproxy = pproxy->m_pproxyNext) {
        if (pproxy->m_nameid != nameid || !pproxy->FNamed())
            continue;
        CLo *plo = PGroupFirstChild(pproxy);
        const CSpawnable *pspawnAbove = nullptr;
        if (plo && FMatchOwnerPath(pproxy->m_pspawnOwner, anameid, cnameid - 1, &pspawnAbove) &&
            query.FOwnerPasses(pspawnAbove))
            query.AddMatch(plo);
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
        for (CLo *plo = static_cast<CSo *>(ploRef)->m_lolistChild.m_ploFirst; plo;
             plo = LoSiblings::PNext(plo))
            consider(plo);
    } else if (rel == QUERYF_SelfOrDescendant && !(grfq & QUERYF_NoHierarchyShortcut)) {
        WalkDescendants(ploRef, consider);
    } else {
        for (int32_t cidCur = cid; cidCur <= cidLast; ++cidCur) {
            LoTypeList::CIter iter(pworld->PObjectListOfType(cidCur));
            while (CLo *plo = iter.PNext())
                consider(plo);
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

template <class TAry>
bool CWorldManager::QueryObjectsByName(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope,
                                       TAry *paryplo)
{
    return FQueryByName(this, grfq, nameid, ploRef, pspawnScope, paryplo);
}

template <class TAry>
bool CWorldManager::QueryObjectsByClass(uint32_t grfq, int32_t cid, CLo *ploRef, CSpawnable *pspawnScope,
                                        TAry *paryplo)
{
    return FQueryByClass(this, grfq, cid, ploRef, pspawnScope, paryplo);
}

template <class TAry>
bool CWorldManager::QueryObjectsByNameList(uint32_t grfq, const uint64_t *anameid, int cnameid, CLo *ploRef,
                                           CSpawnable *pspawnScope, TAry *paryplo)
{
    return FQueryByNameList(this, grfq, anameid, cnameid, ploRef, pspawnScope, paryplo);
}

#define QM_QUERY_INSTANCES(TAry)                                                                             \
    template bool CWorldManager::QueryObjectsByName(uint32_t, uint64_t, CLo *, CSpawnable *, TAry *);        \
    template bool CWorldManager::QueryObjectsByClass(uint32_t, int32_t, CLo *, CSpawnable *, TAry *);        \
    template bool CWorldManager::QueryObjectsByNameList(uint32_t, const uint64_t *, int, CLo *,              \
                                                        CSpawnable *, TAry *);
QM_QUERY_INSTANCES(CAry<CLo *>)
QM_QUERY_INSTANCES(CScratchAry<CLo *>)
#undef QM_QUERY_INSTANCES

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

CLo *CWorldManager::PFindObjectByNameList(uint32_t grfq, const uint64_t *anameid, int cnameid, CLo *ploRef,
                                          CSpawnable *pspawnScope)
{
    CAllocStackFrame frame;
    CScratchAry<CLo *> aryplo(0, MEMK_Object);
    FQueryByNameList(this, grfq, anameid, cnameid, ploRef, pspawnScope, &aryplo);
    return aryplo.C() ? aryplo[0] : nullptr;
}

CLo *CWorldManager::PFindAnimationByName(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope)
{
    constexpr int32_t kcidAnimation = 291;
    CLo *plo = PFindObjectByName(grfq, nameid, ploRef, pspawnScope);
    return plo && FClassIdIsA(plo->ClassId(), kcidAnimation) ? plo : nullptr;
}

int CWorldManager::QueryProxyFilesByPath(const uint64_t *anameid, int cnameid, const CProxyFile *pproxyScope,
                                         int cpproxyMax, CProxyFile **approxy)
{
    if (cnameid <= 0)
        return 0;
    const CSpawnable *pspawnScope = pproxyScope ? pproxyScope : m_pproxyDefaultScope;
    int cMatch = 0;
    for (CProxyFile *pproxy = PProxyFileNameBucket(anameid[cnameid - 1])->m_pproxyFirst; pproxy;
         pproxy = pproxy->m_pproxyNext) {
        const CSpawnable *pspawnAbove = nullptr;
        if (!FMatchOwnerPath(pproxy, anameid, cnameid, &pspawnAbove))
            continue;
        // Above the path: nothing, the scope or one of its owners, or only
        // transparent nodes up to the scope.
        bool fAccept = !pspawnAbove || FIsSelfOrOwnerOf(pspawnAbove, pspawnScope);
        if (!fAccept) {
            const CSpawnable *pspawn = pspawnAbove;
            while (pspawn && pspawn != pspawnScope && FIsTransparentOwner(pspawn))
                pspawn = pspawn->m_pspawnOwner;
            fAccept = pspawn == pspawnScope;
        }
        if (!fAccept)
            continue;
        if (cMatch < cpproxyMax)
            approxy[cMatch] = pproxy;
        ++cMatch;
    }
    return cMatch;
}

CProxyFile *CWorldManager::PFindProxyFileByName(uint64_t nameid, const CProxyFile *pproxyScope)
{
    if (nameid == ~0ull)
        return nullptr;
    return PFindProxyFileByPath(&nameid, 1, pproxyScope);
}

CProxyFile *CWorldManager::PFindProxyFileByPath(const uint64_t *anameid, int cnameid,
                                                const CProxyFile *pproxyScope)
{
    CProxyFile *pproxy = nullptr;
    QueryProxyFilesByPath(anameid, cnameid, pproxyScope, 1, &pproxy);
    return pproxy;
}
