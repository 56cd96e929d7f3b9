#include "ne/coop/memberstatuscomp.h"
#include "ne/coop/netpeer.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"

namespace {

// Equal kinds and account ids; the second id is not compared.
bool FSameAddress(const SSessionMember &a, const SSessionMember &b)
{
    return FEqualPlatformId(a.id, b.id);
}

} // namespace

CNetPeer *CNetSession::PPeerByAddress(const SSessionMember &identity) const
{
    for (int i = 0; i < m_cpeer; ++i) {
        if (FSameAddress(m_appeer[i]->m_identity, identity))
            return m_appeer[i];
    }
    return nullptr;
}

CNetPeer *CNetSession::PPeerForAddress(const SSessionMember &identity, uint32_t nonce, int32_t peerclass)
{
    if (CNetPeer *ppeer = PPeerByAddress(identity))
        return ppeer;
    if (m_cpeer >= kcNetMemberSlot)
        return nullptr;
    CNetPeer *ppeer = new CNetPeer;
    ppeer->m_identity = identity;
    ppeer->m_nonce = nonce;
    ppeer->m_class = peerclass;
    m_appeer[m_cpeer++] = ppeer;
    return ppeer;
}

CNetPeer *CNetSession::PPeerById(int8_t slot) const
{
    if (slot < 0)
        return nullptr;
    for (int i = 0; i < m_cpeer; ++i) {
        if (m_appeer[i]->m_slot == uint8_t(slot))
            return m_appeer[i];
    }
    return nullptr;
}

bool CNetSession::FHasPeerKey(int32_t peerclass) const
{
    for (int i = 0; i < m_cpeer; ++i) {
        if (m_appeer[i]->m_class == peerclass)
            return true;
    }
    return false;
}

void CNetSession::SetPeerSlot(CNetPeer *ppeer, uint8_t slot)
{
    if (ppeer->m_slot < 32)
        m_grfPeer &= ~(1u << ppeer->m_slot);
    ppeer->m_slot = slot;
    if (slot < 32)
        m_grfPeer |= 1u << slot;
}

void CNetSession::RemovePeer(CNetPeer *ppeer)
{
    for (int i = 0; i < m_cpeer; ++i) {
        if (m_appeer[i] != ppeer)
            continue;
        m_appeer[i] = m_appeer[--m_cpeer];
        m_appeer[m_cpeer] = nullptr;
        // The machine that keeps the slot table frees the member's slot.
        const uint8_t slot = ppeer->m_slot;
        SetPeerSlot(ppeer, kslotNone);
        if (slot != kslotNone && FKeepsMemberTable())
            m_pcompMember->ClearSlot(slot);
        if (m_ppeerHost == ppeer)
            m_ppeerHost = nullptr;
        delete ppeer;
        return;
    }
}

void CNetSession::RemoveAllPeers()
{
    while (m_cpeer > 0)
        RemovePeer(m_appeer[m_cpeer - 1]);
}

bool CNetSession::FKeepsMemberTable() const
{
    const int8_t slotLocal = LocalSlot();
    return m_pcompMember && m_pcompMember->m_psnapobj && slotLocal >= 0 &&
           m_pcompMember->m_psnapobj->m_idMachineOwner == uint8_t(slotLocal);
}
