#include "ne/world/instigatorsequence.h"

#include "ne/object/lohandle.h"
#include "ne/script/basic.h"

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
    DropObjectRef(reinterpret_cast<CBasic **>(&m_attraction.m_ploOwner));
    DropObjectRef(reinterpret_cast<CBasic **>(&m_attraction.m_ploAttracted));
    DropObjectRef(&m_attraction.m_pAttractBehavior);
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
    Hold(&m_attraction.m_ploOwner, ploOwner);
}

void CInstigatorSequence::SetUseAttractHeroBehavior(bool f)
{
    if (m_attraction.m_fUseHeroBehavior == f)
        return;
    m_attraction.m_fUseHeroBehavior = f;
    ApplyAttraction();
}

void CInstigatorSequence::ApplyAttraction()
{
    // The attract behaviour itself lands with the behaviour nodes; until then no character can
    // be given one, and dropping is all there is to do.
    if (!(m_attraction.m_fActive && m_attraction.m_fUseHeroBehavior && m_attraction.m_ploAttracted))
        DropObjectRef(&m_attraction.m_pAttractBehavior);
}
