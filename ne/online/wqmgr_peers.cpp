#include "ne/coop/clientnamecomp.h"
#include "ne/coop/netsession.h"
#include "ne/online/friend.h"
#include "ne/online/wqmgr.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"

namespace {

bool FValidSlot(int8_t slot)
{
    return slot >= 0 && slot < kcSessionSlot;
}

CStr StrSlotDisplayName(int8_t slot)
{
    const CClientNameSnapshotComp *pmember = PSessionMemberBySlot(slot);
    return pmember ? pmember->m_strDisplayName : CStr();
}

} // namespace

void CWqMgr::AddPeerRecord(int8_t slot)
{
    if (!FValidSlot(slot))
        return;
    const SSessionMember member = PNetSession()->SlotMemberRecord(slot);
    auto *pfriend = new CFriend;
    pfriend->m_strOnlineId = StrSlotDisplayName(slot);
    pfriend->m_id = member.id;
    pfriend->m_accountId = member.accountId;
    pfriend->m_fOnline = true;
    pfriend->m_fInContext = true;
    CBasic **ppbasic = reinterpret_cast<CBasic **>(&m_apfriendPeer[slot]);
    DropObjectRef(ppbasic);
    TakeObjectRef(ppbasic, pfriend);
}

void CWqMgr::RefreshPeerName(int8_t slot)
{
    if (FValidSlot(slot) && m_apfriendPeer[slot])
        m_apfriendPeer[slot]->m_strOnlineId = StrSlotDisplayName(slot);
}

CSpliceList *CWqMgr::PConnectedClientsList() const
{
    CFriend *apfriend[kcSessionSlot];
    int cfriend = 0;
    for (CFriend *pfriend : m_apfriendPeer) {
        if (pfriend)
            apfriend[cfriend++] = pfriend;
    }
    return PSpliceListNew(cfriend, apfriend, kVarkObject, CSpliceList::kModeOwned);
}
