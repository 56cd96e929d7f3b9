#include "ne/coop/clientvarsnapshot.h"

#include "ne/coop/snapobject.h"
#include "ne/object/lo.h"

const CVariant *CClientVarSnapshot::PValue(int i) const
{
    return i >= 0 && size_t(i) < m_avar.size() ? &m_avar[size_t(i)] : nullptr;
}

void CClientVarSnapshot::SetClientVar(CLo *plo, int i, const CVariant &var)
{
    if (i < 0)
        return;
    if (m_avar.size() <= size_t(i))
        m_avar.resize(size_t(i) + 1);
    if (m_avar[size_t(i)].FEqual(var))
        return;
    const CVariant varOld = m_avar[size_t(i)];
    m_avar[size_t(i)] = var;
    if (plo)
        plo->SendScriptEventToPeers(i, 0, varOld, var, this);
}

CClientVarSnapshot *PClientVarSnapshot(const CSnapObject *psnapobj, uint8_t idMachine)
{
    if (!psnapobj)
        return nullptr;
    for (const auto &pcvsnap : psnapobj->m_apcvsnap) {
        if (pcvsnap->m_idMachine == idMachine)
            return pcvsnap.get();
    }
    return nullptr;
}

CClientVarSnapshot *PClientVarSnapshotEnsure(CSnapObject *psnapobj, uint8_t idMachine)
{
    if (CClientVarSnapshot *pcvsnap = PClientVarSnapshot(psnapobj, idMachine))
        return pcvsnap;
    psnapobj->m_apcvsnap.push_back(std::make_unique<CClientVarSnapshot>(idMachine));
    return psnapobj->m_apcvsnap.back().get();
}
