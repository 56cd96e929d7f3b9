#include "ne/mission/taskgraphmgr.h"
#include "ne/object/lo.h"
#include "ne/script/basic.h"

#include <algorithm>

SBreakSequenceMap::~SBreakSequenceMap()
{
    DropObjectRef(&m_pso);
}

void CTaskGraphMgr::MapBreakSequence(const uint64_t *ahashPart, int32_t chashPart, CLo *plo, uint64_t a, uint64_t b,
                                     uint64_t c, uint64_t d)
{
    auto pmap = std::make_unique<SBreakSequenceMap>();
    pmap->m_chashPart = std::clamp(chashPart, 0, 5);
    std::copy(ahashPart, ahashPart + pmap->m_chashPart, pmap->m_ahashPart);
    TakeObjectRef(&pmap->m_pso, plo);
    pmap->m_a = a;
    pmap->m_b = b;
    pmap->m_c = c;
    pmap->m_d = d;
    m_arybreakseqmap.push_back(std::move(pmap));
}
