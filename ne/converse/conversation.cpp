#include "ne/converse/conversation.h"

#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/frameclock.h"
#include "ne/damage/conversationblackboard.h"
#include "ne/object/lolist.h"
#include "ne/world/worldmgr.h"

QM_DEFINE_OBJECT_FACTORY(CConversation)

namespace {

constexpr uint32_t kgrfCnvEvent = 2;

// {net id: 32 bits, reason + 1: 2 bits}, to the owner's machine.
SNetEventOut StopCnvEvent(uint32_t idNet, int32_t reason, uint8_t idMachineOwner)
{
    SNetEventOut event = {kidEventStopCnv, kgrfCnvEvent, idMachineOwner, true, 0, {}};
    CBitWriter writer(event.m_aw, 4);
    writer.WriteBits(idNet, 32);
    writer.WriteBits(uint32_t(reason + 1), 2);
    writer.AlignToWord();
    event.m_cbit = writer.m_cbitTotal;
    return event;
}

} // namespace

CConversation::~CConversation()
{
    DropObjectRef(&m_pBlackboard);
}

void CConversation::RefreshWorldState()
{
    CLo::RefreshWorldState();
    DropObjectRef(&m_pBlackboard);
    TakeObjectRef(&m_pBlackboard, new CConversationBlackboard(this));
}

CConversationBlackboard *CConversation::PBlackboard() const
{
    return static_cast<CConversationBlackboard *>(m_pBlackboard);
}

void CConversation::RequestStop(int32_t reason)
{
    if (FIsLocallyOwned()) {
        Interrupt(reason);
        return;
    }
    CNetSession *psession = PNetSession();
    if (m_psnapobj && psession->FIsPeer(m_psnapobj->m_idMachineOwner))
        psession->QueueEventToPeer(StopCnvEvent(m_psnapobj->m_id, reason, m_psnapobj->m_idMachineOwner));
}

void CConversation::Interrupt(int32_t reason)
{
    if (m_state < kcnvstateChoosing) {
        reason = -1;
    } else if (reason != -1) {
        if (m_interruptState != -1)
            return;
        // No line or choice has played, so there is no point to resume from.
        reason = -1;
    }
    m_interruptReason = reason;
    SetState(kcnvstateStopped);
}

void CConversation::SetState(int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Templates run on the game clock until their clock kind is read.
    m_tickState = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

void StopConversationsOfTemplate(uint64_t idTemplate, bool fAll)
{
    LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidConversation), [idTemplate, fAll](CLo *plo) {
        auto *pcnv = static_cast<CConversation *>(plo);
        if (!pcnv->FDestroying() && pcnv->TemplateId() == idTemplate && (fAll || pcnv->FIsLocallyOwned()))
            pcnv->RequestStop(-1);
    });
}
