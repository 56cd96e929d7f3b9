#include "ne/world/instigatorsequence.h"

#include "ne/object/lohandle.h"
#include "ne/script/basic.h"
#include "ne/script/splicelist.h"
#include "ne/world/roster.h"

extern const uint32_t g_cbCInstigatorSequence = sizeof(CInstigatorSequence);

void *PvCreateCInstigatorSequence(void *pvArena)
{
    return PvCreateBasic<CInstigatorSequence>(pvArena);
}
void DestroyCInstigatorSequence(void *pv)
{
    DeleteVirtualObject(pv);
}

namespace {

// Holds plo weakly in *pplo, touching the registration only when the object changes.
void Hold(CLo **pplo, CLo *plo)
{
    if (*pplo == plo)
        return;
    DropObjectRef(reinterpret_cast<CBasic **>(pplo));
    TakeObjectRef(reinterpret_cast<CBasic **>(pplo), plo);
}

} // namespace

CInstigatorSequence::~CInstigatorSequence()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_ploInstigator));
    DropObjectRef(&m_pinteractmod);
}

void CInstigatorSequence::SetOidInstigator(uint64_t oid)
{
    m_oidInstigator = oid;
    m_fNoLookup = false;
    Hold(&m_ploInstigator, nullptr);
}

CLo *CInstigatorSequence::PInstigator()
{
    if (!m_ploInstigator && !m_fNoLookup)
        Hold(&m_ploInstigator, PLoFindByName(m_oidInstigator, this));
    return m_ploInstigator;
}

void CInstigatorSequence::SetInstigator(CLo *plo)
{
    Hold(&m_ploInstigator, plo);
    m_fNoLookup = true;
}

void CInstigatorSequence::SetAttractConversation(uint64_t oid)
{
    m_attraction.m_oidConversation = oid;
    CLo *ploOwner = m_pspawnOwner ? PLoFromBasic(m_pspawnOwner) : nullptr;
    if (m_attraction.m_ploOwner != ploOwner) {
        DropObjectRef(&m_attraction.m_ploOwner);
        TakeObjectRef(&m_attraction.m_ploOwner, ploOwner);
    }
}

void CInstigatorSequence::SetInstigatorActors(const CSpliceList *plist)
{
    m_aryprosterActor.Clear();
    if (!plist || plist->kind != kVarkObject)
        return;
    for (int i = 0; i < plist->count; ++i) {
        CBasic *pbasic = *static_cast<CBasic *const *>(plist->PvAt(i));
        if (pbasic && pbasic->ClassId() == kcidRoster)
            m_aryprosterActor.Append(static_cast<CRoster *>(pbasic));
    }
}
