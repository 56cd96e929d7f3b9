#include "ne/symbols/builtinsymbol.h"

#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/symbols/builtintable.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The lists are built once from the runs of records and the class tree: each
// class's list is its own records plus its parent's list, sorted by hash.
struct SListStore
{
    SBuiltinSymbolList alist[kcClassRecord] = {};
    std::vector<const SBuiltinSymbol *> apsym; // every list's pointers, back to back
};

const SListStore &ListStore()
{
    static const SListStore *s_pstore = [] {
        auto *pstore = new SListStore;
        std::vector<std::vector<const SBuiltinSymbol *>> aapsym(kcidBasicLast + 1);
        std::vector<std::vector<const SBuiltinSymbolRun *>> aaprun(kcidBasicLast + 1);
        for (const SBuiltinSymbolRun &run : BuiltinSymbolRuns()) {
            int32_t cidRun = ClassIdFromName(run.m_pszClass);
            if (cidRun >= kcidBasic && cidRun <= kcidBasicLast)
                aaprun[cidRun].push_back(&run);
        }
        // Pre-order ids: a parent's id is below its children's, so its list is
        // complete when a child copies it.
        for (int32_t cid = kcidBasic; cid <= kcidBasicLast; ++cid) {
            const SClassRecord *prec = PClassRecordFromClassId(cid);
            if (prec && prec->m_pclassrecParent && prec->m_pclassrecParent->m_cid <= kcidBasicLast)
                aapsym[cid] = aapsym[prec->m_pclassrecParent->m_cid];
            for (const SBuiltinSymbolRun *prun : aaprun[cid])
                for (int32_t i = 0; i < prun->m_c; ++i)
                    aapsym[cid].push_back(&g_aBuiltinSymbol[prun->m_iFirst + i]);
            std::stable_sort(aapsym[cid].begin(), aapsym[cid].end(),
                             [](const SBuiltinSymbol *a, const SBuiltinSymbol *b) {
                                 return int64_t(a->m_hash) < int64_t(b->m_hash);
                             });
        }
        size_t c = 0;
        for (const auto &v : aapsym)
            c += v.size();
        pstore->apsym.reserve(c);
        for (int32_t cid = kcidBasic; cid <= kcidBasicLast; ++cid) {
            pstore->alist[cid].m_cSymbol = int32_t(aapsym[cid].size());
            pstore->alist[cid].m_apSymbol =
                aapsym[cid].empty() ? nullptr : pstore->apsym.data() + pstore->apsym.size();
            pstore->apsym.insert(pstore->apsym.end(), aapsym[cid].begin(), aapsym[cid].end());
        }
        return pstore;
    }();
    return *s_pstore;
}

} // namespace

const SBuiltinSymbolList &BuiltinSymbolList(int32_t cid)
{
    return ListStore().alist[cid];
}

const SBuiltinSymbol *PBuiltinSymbolFindInList(const SBuiltinSymbolList &list, uint64_t hash,
                                               int32_t grfScopeMask)
{
    // Lower bound in signed order: hashes with the top bit set sort first.
    int32_t iLow = 0;
    int32_t iHigh = list.m_cSymbol;
    while (iLow < iHigh) {
        int32_t iMid = (iLow + iHigh) / 2;
        if (int64_t(list.m_apSymbol[iMid]->m_hash) < int64_t(hash))
            iLow = iMid + 1;
        else
            iHigh = iMid;
    }
    // Equal hashes: the first whose scope meets the mask; the others are skipped.
    for (int32_t i = iLow; i < list.m_cSymbol && list.m_apSymbol[i]->m_hash == hash; ++i)
        if (list.m_apSymbol[i]->m_grfScope & grfScopeMask)
            return list.m_apSymbol[i];
    return nullptr;
}

const SBuiltinSymbol *PBuiltinSymbolFind(int32_t cid, uint64_t hash, int32_t grfScopeMask)
{
    // A row outside the table would read past it: such a reference stays unresolved.
    if (cid < 0 || cid >= kcClassRecord)
        return nullptr;
    return PBuiltinSymbolFindInList(BuiltinSymbolList(cid), hash, grfScopeMask);
}
