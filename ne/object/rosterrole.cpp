#include "ne/object/rosterrole.h"

#include "ne/object/lo.h"

extern const uint32_t g_cbCRosterRole = sizeof(CRosterRole);

SRosterRoleLinks g_rosterrolelinks = {nullptr};

namespace {

void SetWeak(CLo **pplo, CLo *plo)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(pplo), plo);
}

} // namespace

CRosterRole::CRosterRole(CLo *proster, const SRosterRoleRecord *prec, int irec) : m_irec(irec), m_prec(prec)
{
    if (prec) {
        m_idRoleName = prec->m_idRoleName;
        m_idAltName = prec->m_idAltName;
    }
    SetWeak(&m_proster, proster);
}

CRosterRole::~CRosterRole()
{
    SetWeak(&m_proster, nullptr);
    SetWeak(&m_ploMember, nullptr);
    SetWeak(&m_ploAssigned, nullptr);
}

void CRosterRole::SetMember(CLo *plo)
{
    if (plo == m_ploMember)
        return;
    SetWeak(&m_ploMember, plo);
    if (plo && m_proster && g_rosterrolelinks.pfnMemberAttached)
        g_rosterrolelinks.pfnMemberAttached(m_proster, this);
}

void CRosterRole::SetAssigned(CLo *plo)
{
    SetWeak(&m_ploAssigned, plo);
}

CRosterRole *PRosterRoleNew(CLo *proster, const SRosterRoleRecord *prec, int irec)
{
    CRosterRole *prole = new CRosterRole(proster, prec, irec);
    prole->refcount = 1;
    return prole;
}
