#include "ne/character/step.h"
#include "ne/converse/conversation.h"
#include "ne/damage/blackboard.h"
#include "ne/damage/conversationblackboard.h"
#include "ne/damage/stepblackboard.h"

CBlackboard *PBlackboardFromVariant(const CVariant &var)
{
    CBasic *pbasic = var.PObject();
    if (!pbasic)
        return nullptr;
    const int32_t cid = int32_t(pbasic->ClassId());
    if (FClassIdIsA(cid, kcidBlackboard))
        return static_cast<CBlackboard *>(pbasic);
    if (FClassIdIsA(cid, kcidStep))
        return static_cast<CStep *>(pbasic)->PBlackboard();
    if (FClassIdIsA(cid, kcidConversation))
        return static_cast<CConversation *>(pbasic)->PBlackboard();
    return nullptr;
}
