#include "ne/damage/conversationblackboard.h"

extern const uint32_t g_cbCConversationBlackboard = sizeof(CConversationBlackboard);

CConversationBlackboard::CConversationBlackboard(CBasic *pConversation) : CBlackboard(pConversation) {}

CConversationBlackboard::~CConversationBlackboard()
{
    DropObjectRef(&m_pSpeaker);
    DropObjectRef(&m_pListener);
}

void CConversationBlackboard::SpeakerSet(CBasic *pbasic)
{
    ObjectFactSet(&m_pSpeaker, pbasic);
}

void CConversationBlackboard::ListenerSet(CBasic *pbasic)
{
    ObjectFactSet(&m_pListener, pbasic);
}
