#pragma once

#include "ne/coop/memberstatuscomp.h"

// The session's slot table while a test lives: slots are filled by hand, as the host's table
// would have them.
class CTestSlotTable
{
public:
    CTestSlotTable() { m_comp.LinkSession(); }
    void Set(int slot, const SSessionMember &member)
    {
        m_comp.m_aentry[slot].m_state = kmemberPresent;
        m_comp.m_aentry[slot].m_identity = member;
    }
    void SetAccount(int slot, uint64_t accountId)
    {
        SSessionMember member = SSessionMember::None();
        member.accountId = accountId;
        Set(slot, member);
    }
    void Clear(int slot) { m_comp.m_aentry[slot] = SMemberEntry{}; }

    CMemberStatusSnapshotComp m_comp;
};
