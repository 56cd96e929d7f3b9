#include "ne/phys/breakinstance.h"

#include "ne/object/ownerchainhash.h"
#include "ne/object/so.h"
#include "ne/phys/breaktable.h"
#include "ne/script/basic.h"

SBreakInstance::~SBreakInstance()
{
    Release();
}

void SBreakInstance::Init(CSo *pso, const SSpawnArgs *pargs)
{
    CSoComponentOf::Init(pso, pargs);
    const SBreakTable &table = *m_pdef;
    m_aentry.assign(size_t(table.m_cpart), SBreakPartEntry{});
    for (int32_t i = 0; i < table.m_cpart; ++i) {
        const SBreakPart &part = table.m_apart[i];
        if (part.m_fPersistent)
            m_aentry[size_t(i)].m_idPersist = HashOwnerChainWithCount(part.m_nPersist, pso);
    }
    m_afNodeBroken.assign(size_t(table.m_cnode), 0);
    // Sized once, so the piece slots that register their addresses never move.
    m_agroup.resize(size_t(table.m_cgroup));
    for (int32_t i = 0; i < table.m_cgroup; ++i) {
        const SBreakGroup &group = table.m_agroup[i];
        m_agroup[size_t(i)].m_afLinkIntact.assign(size_t(group.m_clink), 1);
        m_agroup[size_t(i)].m_apPiece.assign(size_t(group.m_cpiece), nullptr);
    }
}

void SBreakInstance::Release()
{
    DropObjectRef(&m_pDamageOwner);
    for (SBreakGroupEntry &group : m_agroup) {
        for (CBasic *&ppiece : group.m_apPiece)
            DropObjectRef(&ppiece);
    }
    m_pctxHead = nullptr;
    CSoComponentOf::Release();
}

SBreakPartEntry *SBreakInstance::PEntry(int32_t iPart)
{
    return iPart >= 0 && size_t(iPart) < m_aentry.size() ? &m_aentry[size_t(iPart)] : nullptr;
}

const SBreakPartEntry *SBreakInstance::PEntry(int32_t iPart) const
{
    return const_cast<SBreakInstance *>(this)->PEntry(iPart);
}

bool SBreakInstance::FPartBroken(int32_t iPart) const
{
    const SBreakPartEntry *pentry = PEntry(iPart);
    return pentry && (pentry->m_fLocked || pentry->m_iState >= m_pdef->m_apart[iPart].m_cstate);
}

void SBreakContext::Pop(SBreakContext *prec)
{
    SBreakInstance *pinst = prec->m_psoOwner ? prec->m_psoOwner->m_pBreakInstance : nullptr;
    if (pinst && pinst->m_pctxHead)
        pinst->m_pctxHead = pinst->m_pctxHead->m_pNext;
}
