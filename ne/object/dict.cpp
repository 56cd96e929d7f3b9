#include "ne/object/dict.h"

#include "ne/core/bitstream.h"
#include "ne/core/heap.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"

#include <cassert>
#include <new>

namespace {

constexpr int32_t kcidDict = 520;
constexpr int kcbitDictCount = 4;
constexpr int kcbitVark = 5;

CVariant *PvarOfNode(const CHashMap::SNode *pnode)
{
    return reinterpret_cast<CVariant *>(uintptr_t(pnode->value));
}

uint8_t VarkOfType(int32_t type)
{
    switch (type) {
    case kSpliceTypeBool:
        return kVarkBool;
    case kSpliceTypeInt:
        return kVarkInt;
    case kSpliceTypeFloat:
        return kVarkFloat;
    case kSpliceTypeOid:
        return kVarkOid;
    default:
        return kVarkVoid;
    }
}

// The index of key in the table, or the table's count when it is not there.
int IKeyInTable(const SDictKeyTable &keytable, uint64_t key)
{
    for (int i = 0; i < keytable.m_c; ++i) {
        if (keytable.m_aentry[i].m_key == key)
            return i;
    }
    return keytable.m_c;
}

void WriteValue(CBitWriter *pbw, uint8_t vark, const CVariant &var)
{
    switch (vark) {
    case kVarkBool:
        pbw->WriteBits(var.payload != 0 ? 1 : 0, 1);
        break;
    case kVarkInt:
    case kVarkFloat:
        pbw->WriteBits(uint32_t(var.payload), 32);
        break;
    case kVarkOid:
        pbw->WriteBits64(var.payload, 64);
        break;
    default:
        break;
    }
}

CVariant ReadValue(CBitReader *pbr, uint8_t vark)
{
    CVariant var;
    switch (vark) {
    case kVarkBool:
        var.AssignBool(pbr->ReadBits(1));
        break;
    case kVarkInt:
        var.AssignInt(int32_t(pbr->ReadBits(32)));
        break;
    case kVarkFloat:
        var.type = kSpliceTypeFloat;
        var.payload = pbr->ReadBits(32);
        break;
    case kVarkOid:
        var.AssignOid(pbr->ReadBits64(64));
        break;
    default:
        break;
    }
    return var;
}

} // namespace

extern const uint32_t g_cbCDict = sizeof(CDict);

CDict *g_pdictGameState = nullptr;

CDict *PGameStateDict()
{
    return g_pdictGameState;
}

CDict *PDictNew(memk memk)
{
    CDict *pdict = new (std::nothrow) CDict(memk);
    if (!pdict)
        FatalOutOfMemory(sizeof(CDict), "CDict");
    return pdict;
}

CDict::CDict(memk memk) : m_aplistener(memk), m_memk(memk)
{
    m_map.m_aryBlock = CAry<CHashMap::SNode *>(memk);
}

CDict::~CDict()
{
    m_aplistener.Free();
    ForEach([](const CHashMap::SNode *pnode) { delete PvarOfNode(pnode); });
    DestroyHashMap(&m_map);
}

const SClassRecord *CDict::PDescriptor() const
{
    return &g_aclassrec[kcidDict];
}

int32_t CDict::ClassId() const
{
    return kcidDict;
}

template <class F> void CDict::ForEach(F f) const
{
    for (int i = 0; i < m_map.m_cBucket; ++i) {
        for (CHashMap::SNode *pnode = m_map.m_apBucket[i]; pnode;) {
            CHashMap::SNode *pnodeNext = pnode->pNext;
            f(pnode);
            pnode = pnodeNext;
        }
    }
}

CVariant *CDict::PvarFind(uint64_t key) const
{
    uint64_t *pvalue = m_map.PFind(FoldKey64(key), key);
    return pvalue ? reinterpret_cast<CVariant *>(uintptr_t(*pvalue)) : nullptr;
}

void CDict::Insert(uint64_t key, const CVariant &var)
{
    CVariant *pvar = new (std::nothrow) CVariant(var);
    if (!pvar)
        FatalOutOfMemory(sizeof(CVariant), "CDict value");
    m_map.Insert(FoldKey64(key), key, uint64_t(uintptr_t(pvar)));
}

void CDict::Notify()
{
    for (int i = 0; i < m_aplistener.C(); ++i)
        m_aplistener[i]->OnDictChanged(this);
}

void CDict::SetValue(uint64_t key, const CVariant &var)
{
    if (m_fReadOnly)
        return;
    CVariant *pvar = PvarFind(key);
    if (pvar) {
        if (pvar->FEqual(var))
            return;
        pvar->Assign(var);
    } else {
        Insert(key, var);
    }
    Notify();
}

void CDict::AddIfAbsent(uint64_t key, const CVariant &var)
{
    if (m_fReadOnly || PvarFind(key))
        return;
    Insert(key, var);
    Notify();
}

void CDict::ReplaceValue(uint64_t key, const CVariant &var)
{
    if (m_fReadOnly)
        return;
    CVariant *pvar = PvarFind(key);
    if (!pvar || pvar->FEqual(var))
        return;
    pvar->Assign(var);
    Notify();
}

void CDict::RemoveKey(uint64_t key)
{
    if (m_fReadOnly)
        return;
    CVariant *pvar = PvarFind(key);
    if (!pvar)
        return;
    m_map.FRemove(FoldKey64(key), key);
    delete pvar;
    Notify();
}

void CDict::Clear()
{
    if (m_fReadOnly)
        return;
    ForEach([](const CHashMap::SNode *pnode) { delete PvarOfNode(pnode); });
    DestroyHashMap(&m_map);
    Notify();
}

void CDict::Merge(const CDict *pdictOther)
{
    if (!pdictOther || pdictOther == this)
        return;
    pdictOther->ForEach([this](const CHashMap::SNode *pnode) { SetValue(pnode->key, *PvarOfNode(pnode)); });
}

CVariant CDict::GetValue(uint64_t key) const
{
    CVariant *pvar = PvarFind(key);
    return pvar ? *pvar : CVariant();
}

CVariant CDict::GetValueOr(uint64_t key, const CVariant &varDefault) const
{
    CVariant *pvar = PvarFind(key);
    return pvar ? *pvar : varDefault;
}

bool CDict::FMatches(const CDict *pdictOther, const uint64_t *akeyIgnore, int cIgnore) const
{
    if (!pdictOther)
        return false;
    auto fIgnored = [akeyIgnore, cIgnore](uint64_t key) {
        for (int i = 0; i < cIgnore; ++i) {
            if (akeyIgnore[i] == key)
                return true;
        }
        return false;
    };
    auto fContained = [&fIgnored](const CDict *pdictA, const CDict *pdictB) {
        bool fAll = true;
        pdictA->ForEach([&](const CHashMap::SNode *pnode) {
            if (!fAll || fIgnored(pnode->key))
                return;
            const CVariant *pvarB = pdictB->PvarFind(pnode->key);
            fAll = pvarB && pvarB->FEqual(*PvarOfNode(pnode));
        });
        return fAll;
    };
    return fContained(this, pdictOther) && fContained(pdictOther, this);
}

void CDict::GetKeys(CAry<uint64_t> *parykey) const
{
    parykey->Reserve(parykey->C() + C());
    ForEach([parykey](const CHashMap::SNode *pnode) { parykey->Append(pnode->key); });
}

CSpliceList *CDict::PKeyList() const
{
    CAry<uint64_t> arykey(m_memk);
    GetKeys(&arykey);
    return PSpliceListNew(arykey.C(), arykey.begin(), kVarkOid, CSpliceList::kModeOwned);
}

void CDict::RemoveListener(IDictListener *plistener)
{
    for (int i = 0; i < m_aplistener.C(); ++i) {
        if (m_aplistener[i] == plistener) {
            m_aplistener.RemoveAt(i);
            return;
        }
    }
}

void CDict::Serialize(CBitWriter *pbw, const CDict *pdict, const SDictKeyTable &keytable)
{
    pbw->WriteBits(pdict ? 1 : 0, 1);
    if (!pdict)
        return;

    // Gather the entries that may travel; a dropped entry is replaced by the
    // current last one, which is examined next.
    struct SOut
    {
        uint64_t key;
        const CVariant *pvar;
    };
    CAry<SOut> aryout;
    aryout.Reserve(pdict->C());
    pdict->ForEach([&aryout](const CHashMap::SNode *pnode) {
        aryout.Append({pnode->key, PvarOfNode(pnode)});
    });
    for (int i = 0; i < aryout.C();) {
        int ikey = IKeyInTable(keytable, aryout[i].key);
        bool fExcluded = ikey < keytable.m_c && keytable.m_aentry[ikey].m_fExcluded;
        if (fExcluded || VarkOfType(aryout[i].pvar->type) == kVarkVoid) {
            aryout[i] = aryout[aryout.C() - 1];
            aryout.RemoveAt(aryout.C() - 1);
        } else {
            ++i;
        }
    }

    // The count field holds 15 at most: a holder that replicates more is
    // wrong, and what follows the count must agree with it.
    assert(aryout.C() <= kcDictEntryWireMax);
    const int cOut = aryout.C() < kcDictEntryWireMax ? aryout.C() : kcDictEntryWireMax;
    const int cbitIndex = BitLen(keytable.m_c);
    pbw->WriteBits(uint32_t(cOut), kcbitDictCount);
    for (int i = 0; i < cOut; ++i) {
        const uint8_t vark = VarkOfType(aryout[i].pvar->type);
        const int ikey = IKeyInTable(keytable, aryout[i].key);
        if (ikey < keytable.m_c && keytable.m_aentry[ikey].m_vark == vark) {
            pbw->WriteBits(uint32_t(ikey), cbitIndex);
        } else {
            pbw->WriteBits(uint32_t(keytable.m_c), cbitIndex);
            pbw->WriteBits64(aryout[i].key, 64);
            pbw->WriteBits(vark, kcbitVark);
        }
        WriteValue(pbw, vark, *aryout[i].pvar);
    }
}

void CDict::Deserialize(CBitReader *pbr, CDict **ppdict, const SDictKeyTable &keytable)
{
    DropObjectRef(reinterpret_cast<CBasic **>(ppdict));
    if (!pbr->ReadBits(1))
        return;
    CDict *pdict = PDictNew(MEMK_Splice);
    TakeObjectRef(reinterpret_cast<CBasic **>(ppdict), pdict);

    // The count field cannot exceed 15, and an index is bounded by the
    // table: a peer cannot make this read run away.
    const int cbitIndex = BitLen(keytable.m_c);
    const int cEntry = int(pbr->ReadBits(kcbitDictCount));
    for (int i = 0; i < cEntry; ++i) {
        const uint32_t ikey = cbitIndex ? pbr->ReadBits(cbitIndex) : 0;
        uint64_t key;
        uint8_t vark;
        if (ikey < uint32_t(keytable.m_c)) {
            key = keytable.m_aentry[ikey].m_key;
            vark = keytable.m_aentry[ikey].m_vark;
        } else {
            key = pbr->ReadBits64(64);
            vark = uint8_t(pbr->ReadBits(kcbitVark));
        }
        pdict->SetValue(key, ReadValue(pbr, vark));
    }
}
