#include "ne/world/loary.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"
#include "ne/world/spawnset.h"

#include <algorithm>

extern const uint32_t g_cbCLoList = sizeof(CLoList);
extern const uint32_t g_cbCLoAry = sizeof(CLoAry);
extern const uint32_t g_cbSLoListData = sizeof(SLoListData);
extern const uint32_t g_cbSLoAryData = sizeof(SLoAryData);
static_assert(sizeof(SLoListData) == sizeof(SLoData));
static_assert(sizeof(SLoAryData) == sizeof(SLoData) + 32);

void *PvCreateCLoAry(void *pvArena)
{
    return PvCreateBasic<CLoAry>(pvArena);
}

void DestroyCLoAry(void *pv)
{
    DeleteVirtualObject(pv);
}

void *PvCreateSLoAryData(void *)
{
    return PvCreateData<SLoAryData>(kcidLoAryData);
}

void DestroySLoAryData(void *pv)
{
    if (!pv)
        return;
    static_cast<SLoAryData *>(pv)->FreeLinks();
    DestroyData<SLoAryData>(pv);
}

void SLoAryData::SetLinks(const int32_t *aiLink, int32_t c)
{
    FreeLinks();
    if (!aiLink || c <= 0)
        return;
    int32_t *aiCopy = new int32_t[size_t(c)];
    std::copy(aiLink, aiLink + c, aiCopy);
    m_aiLink = aiCopy;
    m_cLink = c;
}

void SLoAryData::FreeLinks()
{
    delete[] m_aiLink;
    m_aiLink = nullptr;
    m_cLink = 0;
}

CLoAry::~CLoAry()
{
    ClearSlots();
    SetElementList(nullptr);
}

void CLoAry::SetElementList(CSpliceList *plist)
{
    if (plist)
        plist->Retain();
    if (m_plistElements)
        m_plistElements->Release();
    m_plistElements = plist;
}

CSpliceList *PLoAryList(const CLo *plo)
{
    if (!plo || !FClassIdIsA(plo->ClassId(), kcidLoAry))
        return nullptr;
    return static_cast<const CLoAry *>(plo)->m_plistElements;
}

void CLoAry::ClearSlots()
{
    for (int i = 0; i < m_c; ++i) {
        if (m_aplo[i])
            m_aplo[i]->referrers.Remove(&m_aplo[i]);
    }
    delete[] m_aplo;
    m_aplo = nullptr;
    m_c = 0;
}

void CLoAry::LinkIntoWorld()
{
    CLo::LinkIntoWorld();
    const SLoAryData *pdata = m_pdata && FClassIdIsA(m_pdata->m_cid, kcidLoAryData)
                                  ? static_cast<const SLoAryData *>(m_pdata)
                                  : nullptr;
    const int cLink = pdata && pdata->m_aiLink ? std::max(pdata->m_cLink, 0) : 0;
    // A second link starts over rather than growing a buffer others point into.
    ClearSlots();
    if (cLink > 0)
        m_aplo = new CLo *[cLink];
    for (int i = 0; i < cLink; ++i) {
        const int32_t iLink = pdata->m_aiLink[i];
        CLo *plo = iLink < 0 ? nullptr : PGroupLinkedObject(m_pspawnOwner, iLink);
        m_aplo[i] = plo;
        if (plo)
            plo->referrers.Add(&m_aplo[i]);
    }
    m_c = cLink;
    // Without a list record the array has no list.
    SetElementList(PSpliceListNew(m_c, m_aplo, kVarkObject, CSpliceList::kModeBorrowed));
}

void CLoAry::UnlinkFromWorld()
{
    SetElementList(nullptr);
    CLo::UnlinkFromWorld();
}

void CLoAry::RequestRemove()
{
    CLo::RequestRemove();
    for (int i = 0; i < m_c; ++i) {
        if (m_aplo[i])
            m_aplo[i]->SetTaskSpan(m_iFirstTask, m_iLastTask);
    }
}

void CLoAry::ApplyStateChange(int kind, int arg)
{
    CLo::ApplyStateChange(kind, arg);
    for (int i = 0; i < m_c; ++i) {
        if (m_aplo[i])
            m_aplo[i]->ApplyStateChange(kind, arg);
    }
}

void CLoAry::OnMissionFollowStateChange(int state)
{
    CLo::OnMissionFollowStateChange(state);
    for (int i = 0; i < m_c; ++i) {
        if (m_aplo[i])
            m_aplo[i]->OnMissionFollowStateChange(state);
    }
}

int CLoAry::CopyOut(int cMax, CLo **aploOut) const
{
    const int c = std::clamp(cMax, 0, m_c);
    std::copy_n(m_aplo, c, aploOut);
    return c;
}

bool CLoAry::FAllOfClass(int cid) const
{
    for (int i = 0; i < m_c; ++i) {
        if (m_aplo[i] && !FClassIdIsA(m_aplo[i]->ClassId(), cid))
            return false;
    }
    return true;
}

bool CLoAry::FContains(const CLo *plo) const
{
    return std::find(m_aplo, m_aplo + m_c, plo) != m_aplo + m_c;
}
