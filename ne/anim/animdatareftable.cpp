#include "ne/anim/animdatareftable.h"

#include "ne/anim/animation.h"
#include "ne/core/hashmap.h"
#include "ne/object/sodata.h"
#include "ne/world/objectdirectory.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int kcAnimDataRefMax = 2048;

CHashMap &MapTables()
{
    static CHashMap s_map;
    return s_map;
}

uint64_t KeyOf(const void *pv)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pv));
}

} // namespace

void SAnimDataRefTable::Build(const SSoData *pdataOwner)
{
    m_aitem.clear();
    m_cBitIndex = 0;
    const CObjectDirectory *pdir = pdataOwner ? pdataOwner->m_pdirDefinitions : nullptr;
    if (!pdir)
        return;
    std::vector<SLoadable *> apload(kcAnimDataRefMax);
    const int c = pdir->CollectOfClass(kcidAnimationData, kcAnimDataRefMax, apload.data());
    for (int i = 0; i < c; ++i) {
        const auto *pdata = static_cast<const SAnimationData *>(apload[size_t(i)]);
        m_aitem.push_back({pdata->m_nameid, pdata});
    }
    std::sort(m_aitem.begin(), m_aitem.end(),
              [](const SItem &a, const SItem &b) { return int64_t(a.hash) < int64_t(b.hash); });
    m_cBitIndex = int32_t(std::bit_width(uint32_t(m_aitem.size())));
}

int SAnimDataRefTable::FindIndex(uint64_t hash) const
{
    auto it = std::lower_bound(m_aitem.begin(), m_aitem.end(), int64_t(hash),
                               [](const SItem &item, int64_t h) { return int64_t(item.hash) < h; });
    return it != m_aitem.end() && it->hash == hash ? int(it - m_aitem.begin()) : -1;
}

const SAnimationData *SAnimDataRefTable::PFind(uint64_t hash) const
{
    const int i = FindIndex(hash);
    return i < 0 ? nullptr : m_aitem[size_t(i)].pdata;
}

SAnimDataRefTable *CAnimDataRefTableMap::PGetOrBuild(const SSoData *pdataOwner)
{
    if (!pdataOwner)
        return nullptr;
    const uint64_t key = KeyOf(pdataOwner);
    CHashMap &map = MapTables();
    if (uint64_t *pvalue = map.PFind(FoldKey64(key), key))
        return reinterpret_cast<SAnimDataRefTable *>(uintptr_t(*pvalue));
    auto *ptable = new SAnimDataRefTable;
    ptable->Build(pdataOwner);
    map.Insert(FoldKey64(key), key, uint64_t(reinterpret_cast<uintptr_t>(ptable)));
    return ptable;
}

void CAnimDataRefTableMap::Remove(const void *pvKey)
{
    const uint64_t key = KeyOf(pvKey);
    CHashMap &map = MapTables();
    uint64_t *pvalue = map.PFind(FoldKey64(key), key);
    if (!pvalue)
        return;
    delete reinterpret_cast<SAnimDataRefTable *>(uintptr_t(*pvalue));
    map.FRemove(FoldKey64(key), key);
}

void CAnimDataRefTableMap::Clear()
{
    CHashMap &map = MapTables();
    map.ForEach([](const CHashMap::SNode &node) {
        delete reinterpret_cast<SAnimDataRefTable *>(uintptr_t(node.value));
    });
    map.Clear();
}

int CAnimDataRefTableMap::C()
{
    return MapTables().C();
}
