#include "ne/object/lohandle.h"

#include "ne/character/hero.h"
#include "ne/object/so.h"
#include "ne/world/castlist.h"
#include "ne/world/proxysite.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"

namespace {

// The name hash of the word hero, and its full-name hash.
constexpr uint64_t kNameIdHero = 108193230;
constexpr uint64_t kNameIdHeroFull = 0x3d62de5ac49fca6bull;

uintptr_t WatcherEntry(IPtrSetWatcher *pwatcher)
{
    return reinterpret_cast<uintptr_t>(pwatcher) | CPtrSet::kgrfWatcher;
}

} // namespace

CLo *PLoFindByName(uint64_t nameid, CLo *ploAsking)
{
    if (nameid == kNameIdHero || nameid == kNameIdHeroFull)
        return g_pHero;
    if (nameid == ~0ull)
        return nullptr;
    if (CLo *plo = g_worldmgr.PFindObjectByName(QUERYF_Nearest, nameid, ploAsking, nullptr))
        return PResolveProxySite(plo);
    return g_pActiveCastList ? g_pActiveCastList->PFindMember(nameid) : nullptr;
}

void SLoHandle::Hold(CLo *plo)
{
    if (plo == m_plo)
        return;
    if (m_plo)
        m_plo->referrers.Remove(&m_plo);
    m_plo = plo;
    if (plo)
        plo->referrers.Add(&m_plo);
}

void SLoHandle::InitFromId(uint64_t nameid, CLo *ploAsking)
{
    SetIdQuiet(~0ull);
    if (nameid != ~0ull)
        SetId(nameid, ploAsking);
}

void SLoHandle::SetObject(CLo *plo)
{
    Hold(plo);
    m_fBound = plo != nullptr;
    m_nameid = plo ? plo->NameId() : ~0ull;
}

void SLoHandle::SetIdQuiet(uint64_t nameid)
{
    if (nameid == m_nameid)
        return;
    m_nameid = nameid;
    m_fBound = false;
    Hold(nullptr);
}

void SLoHandle::SetId(uint64_t nameid, CLo *ploAsking)
{
    if (nameid == m_nameid)
        return;
    m_nameid = nameid;
    m_fBound = false;
    Hold(nullptr);
    Hold(PLoFindByName(nameid, ploAsking));
}

void SLoRef::SetTarget(CLo *plo, const SVec4 &value, uint8_t flag)
{
    if (plo != m_plo) {
        void *pvEntry = m_pwatcher ? reinterpret_cast<void *>(WatcherEntry(m_pwatcher)) : &m_plo;
        if (m_plo)
            m_plo->referrers.Remove(pvEntry);
        m_plo = plo;
        if (plo)
            plo->referrers.Add(pvEntry);
    }
    m_value = value;
    m_flag = flag;
}

void SLoRef::Clear()
{
    SetTarget(nullptr, SVec4{0, 0, 0, 0}, 0);
}

void SObjectPoint::Unregister()
{
    if (m_plo)
        m_plo->referrers.Remove(reinterpret_cast<void *>(WatcherEntry(this)));
    m_plo = nullptr;
}

void SObjectPoint::Init(CLo *plo, const SVec4 &posLocal)
{
    Unregister();
    m_posLocal = posLocal;
    m_plo = plo;
    if (plo)
        plo->referrers.Add(reinterpret_cast<void *>(WatcherEntry(this)));
    m_fValid = 1;
}

void SObjectPoint::Copy(const SObjectPoint &other)
{
    Init(other.m_plo, other.m_posLocal);
    m_fValid = other.m_fValid;
}

SVec4 SObjectPoint::GetPosWorld() const
{
    const CXo *pxo = PXo(m_plo);
    return pxo ? pxo->TransformPosToWorld(m_posLocal) : m_posLocal;
}

void SObjectPoint::OnTargetGone(void *)
{
    m_posLocal = GetPosWorld();
    Unregister();
}
