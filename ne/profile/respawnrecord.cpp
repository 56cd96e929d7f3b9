#include "ne/profile/playerprofile.h"

// The slot's respawn record and the places a warp may bring the hero back to.

bool CGameState::FGetRespawn(float axf[4][3], int32_t *pi, uint8_t *pf)
{
    const SSaveSlot *pslot = PSlot();
    if (!pslot || !pslot->m_fRespawn)
        return false;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            axf[row][col] = pslot->m_axfRespawn[row][col];
    *pi = pslot->m_iRespawn;
    *pf = pslot->m_fRespawn;
    return true;
}

void CGameState::ClearRespawn()
{
    SSaveSlot *pslot = PSlot();
    if (!pslot || !pslot->m_fRespawn)
        return;
    const SSaveSlot slotDefault;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            pslot->m_axfRespawn[row][col] = slotDefault.m_axfRespawn[row][col];
    pslot->m_iRespawn = -1;
    pslot->m_fRespawn = 0;
    MarkChanged(PROFILESECTIONK_Progress);
    RequestSave(0, PROFILESECTIONK_Progress);
}

bool CGameState::FFindRespawnPosition(SRingPosEntry *pentry)
{
    const SSaveSlot *pslot = PSlot();
    if (!pslot || FIsSagewindMode() || pslot->m_ringPos.m_c <= 0)
        return false;
    *pentry = pslot->m_ringPos.m_aentry[pslot->m_ringPos.m_iHead];
    return true;
}

void CGameState::StoreArrival(const float pos[3], float heading, int32_t kind, bool f)
{
    SSaveSlot *pslot = PSlot();
    if (!pslot)
        return;
    SRingPosEntry entry;
    entry.m_av[0] = pos[0];
    entry.m_av[1] = pos[1];
    entry.m_av[2] = pos[2];
    entry.m_av[3] = heading;
    entry.m_i = kind;
    entry.m_f = f ? 1 : 0;
    pslot->m_ringPos.PushFront(entry);
    MarkChanged(PROFILESECTIONK_Progress);
}
