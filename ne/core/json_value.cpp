#include "ne/core/hashmap.h"
#include "ne/core/json.h"
#include "ne/core/namedigest.h"

#include <cstddef>
#include <iterator>
#include <new>
#include <utility>

constinit CJsonValue s_jsonEmpty;

namespace {

constexpr SStrLitT s_litUnknownError{"unknown error"};
constexpr SStrLitT s_litMissing{"missing"};

// An object's member name lives in its node's key slot, placed there with
// placement new; the map itself never reads keys of our nodes.
CStr *PstrNodeName(CHashMap::SNode *pnode)
{
    return std::launder(reinterpret_cast<CStr *>(&pnode->key));
}

CJsonValue *PjsonNodeValue(const CHashMap::SNode *pnode)
{
    return reinterpret_cast<CJsonValue *>(pnode->value);
}

CHashMap::SNode *PnodeFindMember(const CHashMap *pmap, uint32_t hash, const char *pszName)
{
    if (pmap->m_cBucket == 0)
        return nullptr;
    for (CHashMap::SNode *pnode = pmap->m_apBucket[hash % uint32_t(pmap->m_cBucket)]; pnode;
         pnode = pnode->pNext) {
        if (pnode->hash == hash && CompareNamesNoCase(PstrNodeName(pnode)->Psz(), pszName) == 0)
            return pnode;
    }
    return nullptr;
}

} // namespace

const char *PszFromJsonKind(int jsonkValue)
{
    static constexpr const char *s_mpjsonkpsz[] = {"Empty",  "Null",  "Bool",   "Int",  "Float",
                                                   "String", "Array", "Object", "Error"};
    if (jsonkValue == -1)
        return "<Nil>";
    if (jsonkValue < 0 || jsonkValue >= int(std::size(s_mpjsonkpsz)))
        return "<Unknown>";
    return s_mpjsonkpsz[jsonkValue];
}

CJsonValue::CJsonValue(jsonk jsonkNew) : m_cRef(jsonkNew == JSONK_Empty ? 0 : 1), m_jsonk(jsonkNew), m_n(0)
{
    switch (jsonkNew) {
    case JSONK_String:
        new (&m_str) CStr();
        break;
    case JSONK_Error:
        new (&m_str) CStr(s_litUnknownError);
        break;
    case JSONK_Array:
        m_pary = new CAry<CJsonValue *>(MEMK_JsonAry);
        break;
    case JSONK_Object:
        m_pmap = new CHashMap();
        break;
    default:
        break;
    }
}

void CJsonValue::InitStr(jsonk jsonkNew, const CStr &str)
{
    Destroy();
    new (&m_str) CStr(str);
    m_jsonk = jsonkNew;
    m_cRef = 1;
}

void CJsonValue::Destroy()
{
    switch (m_jsonk) {
    case JSONK_String:
    case JSONK_Error:
        m_str.~CStr();
        break;
    case JSONK_Array:
        for (CJsonValue *&pjson : *m_pary)
            ReleaseJsonValue(&pjson);
        delete m_pary;
        break;
    case JSONK_Object:
        for (int iBucket = 0; iBucket < m_pmap->m_cBucket; ++iBucket) {
            for (CHashMap::SNode *pnode = m_pmap->m_apBucket[iBucket]; pnode; pnode = pnode->pNext) {
                PstrNodeName(pnode)->~CStr();
                CJsonValue *pjson = PjsonNodeValue(pnode);
                ReleaseJsonValue(&pjson);
            }
        }
        delete m_pmap;
        break;
    default:
        break;
    }
    m_jsonk = JSONK_Empty;
    m_n = 0;
}

CJsonValue *CJsonValue::PNewBool(bool f)
{
    auto *pjson = new CJsonValue(JSONK_Bool);
    pjson->m_f = f;
    return pjson;
}

CJsonValue *CJsonValue::PNewInt(int64_t n)
{
    auto *pjson = new CJsonValue(JSONK_Int);
    pjson->m_n = n;
    return pjson;
}

CJsonValue *CJsonValue::PNewFloat(double g)
{
    auto *pjson = new CJsonValue(JSONK_Float);
    pjson->m_g = g;
    return pjson;
}

CJsonValue *CJsonValue::PNewStr(jsonk jsonkNew, CStr str)
{
    auto *pjson = new CJsonValue(JSONK_Null);
    new (&pjson->m_str) CStr(std::move(str));
    pjson->m_jsonk = jsonkNew;
    return pjson;
}

void CJsonValue::AppendElement(CJsonValue *pjson)
{
    m_pary->Append(pjson);
}

bool CJsonValue::FAddMember(CStr strName, CJsonValue *pjson)
{
    const uint32_t hash = HashNameNoCase(strName.Psz());
    if (PnodeFindMember(m_pmap, hash, strName.Psz())) {
        ReleaseJsonValue(&pjson);
        return false;
    }
    uint64_t *pvalue = m_pmap->Insert(hash, 0, reinterpret_cast<uint64_t>(pjson));
    auto *pnode = reinterpret_cast<CHashMap::SNode *>(reinterpret_cast<char *>(pvalue) -
                                                      offsetof(CHashMap::SNode, value));
    new (&pnode->key) CStr(std::move(strName));
    return true;
}

void CJsonValue::ReserveMembers(int c)
{
    if (m_jsonk == JSONK_Object)
        m_pmap->ReserveNodes(c);
}

int CJsonValue::CMember() const
{
    return m_jsonk == JSONK_Object ? m_pmap->C() : 0;
}

void CJsonValue::VisitMembers(const SMemberVisit &visit) const
{
    if (m_jsonk != JSONK_Object)
        return;
    for (int iBucket = 0; iBucket < m_pmap->m_cBucket; ++iBucket) {
        for (CHashMap::SNode *pnode = m_pmap->m_apBucket[iBucket]; pnode; pnode = pnode->pNext)
            visit.pfn(visit.pvCtx, *PstrNodeName(pnode), PjsonNodeValue(pnode));
    }
}

CJsonValue *CJsonValue::PMember(const CJsonValue *pjson, const char *pszName, CJsonValue *pjsonDefault)
{
    if (!pjson || pjson->m_jsonk != JSONK_Object)
        return pjsonDefault;
    CHashMap::SNode *pnode = PnodeFindMember(pjson->m_pmap, HashNameNoCase(pszName), pszName);
    return pnode ? PjsonNodeValue(pnode) : pjsonDefault;
}

void ReleaseJsonValue(CJsonValue **ppjson)
{
    CJsonValue *pjson = *ppjson;
    if (!pjson || pjson->m_cRef == 0)
        return;
    if (--pjson->m_cRef == 0)
        delete pjson;
}

void AssignJsonValue(CJsonValue **ppjsonDst, CJsonValue *pjsonSrc)
{
    if (pjsonSrc)
        AddRefJsonValue(pjsonSrc);
    ReleaseJsonValue(ppjsonDst);
    *ppjsonDst = pjsonSrc;
}

// Never freed: their own reference lasts until the process ends.
CJsonValue *const s_pjsonNull = new CJsonValue(JSONK_Null);
CJsonValue *const s_pjsonFalse = CJsonValue::PNewBool(false);
CJsonValue *const s_pjsonTrue = CJsonValue::PNewBool(true);
CJsonValue *const s_pjsonMissing = CJsonValue::PNewStr(JSONK_Error, CStr(s_litMissing));
