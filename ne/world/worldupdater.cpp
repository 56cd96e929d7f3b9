#include "ne/world/worldupdater.h"

#include "ne/world/worldmgr.h"

namespace {

constexpr int kcSettleAfterHold = 2;

} // namespace

void SWorldUpdater::SetUpdateList(int8_t listk)
{
    if (listk == m_listk)
        return;
    const bool fListed = m_iList >= 0;
    g_worldmgr.RemoveFromUpdateList(this);
    m_listk = listk;
    if (fListed)
        g_worldmgr.AppendToUpdateList(this);
}

void SWorldUpdater::SyncRegistration()
{
    int8_t regstateWanted = -1;
    if (!(m_fDisabled & 1)) {
        if (m_abRequest[0] || m_abRequest[1])
            regstateWanted = 1;
        else if (CSettle() || m_cHold)
            regstateWanted = 0;
    }
    if (regstateWanted == m_regstate)
        return;
    m_regstate = regstateWanted;
    if (regstateWanted != -1 && m_iList < 0) {
        g_worldmgr.AppendToUpdateList(this);
    } else if (regstateWanted == -1) {
        g_worldmgr.RemoveFromUpdateList(this);
    }
    OnRegistrationChanged();
}

void SWorldUpdater::CountdownStep()
{
    if (CSettle())
        SetSettle(CSettle() - 1);
    SyncRegistration();
}

void SWorldUpdater::ReleaseHold()
{
    if (m_cHold && --m_cHold == 0 && CSettle() < kcSettleAfterHold)
        SetSettle(kcSettleAfterHold);
    SyncRegistration();
}

void SWorldUpdater::SetParent(SWorldUpdater *pupdParent)
{
    if (pupdParent == m_pupdParent)
        return;
    for (SWorldUpdater *pupd = pupdParent; pupd; pupd = pupd->m_pupdParent) {
        if (pupd == this) {
            // The link waits until the cycle breaks; every update retries it.
            g_worldmgr.AddPendingParent(this, pupdParent);
            return;
        }
    }
    m_pupdParent = pupdParent;
    g_worldmgr.RemovePendingParent(this);
}
