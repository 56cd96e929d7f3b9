#include "ne/gadget/tagtable.h"

#include "ne/object/dict.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"

CTagTable g_tagTable;

CTagTable::~CTagTable()
{
    for (SEntry &entry : m_aryentry)
        DropObjectRef(reinterpret_cast<CBasic **>(&entry.m_pdict));
}

CDict *CTagTable::PDictGet(int32_t id)
{
    for (const SEntry &entry : m_aryentry) {
        if (entry.m_id == id)
            return entry.m_pdict;
    }
    SEntry entry = {id, nullptr};
    TakeObjectRef(reinterpret_cast<CBasic **>(&entry.m_pdict), PDictNew(MEMK_Splice));
    m_aryentry.push_back(entry);
    return entry.m_pdict;
}

void CTagTable::ValueSet(int32_t id, uint64_t key, uint64_t hashValue)
{
    CVariant var;
    var.AssignOid(hashValue);
    PDictGet(id)->SetValue(key, var);
}

uint64_t CTagTable::ValueGet(int32_t id, uint64_t key) const
{
    for (const SEntry &entry : m_aryentry) {
        if (entry.m_id != id)
            continue;
        const CVariant var = entry.m_pdict->GetValue(key);
        return VarkFromSpliceType(var.type) == kVarkOid ? var.payload : ~0ull;
    }
    return ~0ull;
}
