#include "ne/core/listcursor.h"

void CListCursorChain::Push(SListCursor *pcur, void *pvWord, bool fBackward)
{
    pcur->pvWord = pvWord;
    pcur->fBackward = fBackward;
    pcur->pNext = m_pcurHead;
    m_pcurHead = pcur;
}

void CListCursorChain::Pop(SListCursor *pcur)
{
    for (SListCursor **ppcur = &m_pcurHead; *ppcur; ppcur = &(*ppcur)->pNext) {
        if (*ppcur == pcur) {
            *ppcur = pcur->pNext;
            pcur->pNext = nullptr;
            return;
        }
    }
}

void CListCursorChain::OnUnlink(void *pvNextWord, void *pvNextWordBefore, void *pvPrevWord, void *pvPrevWordAfter)
{
    for (SListCursor *pcur = m_pcurHead; pcur; pcur = pcur->pNext) {
        if (!pcur->fBackward && pcur->pvWord == pvNextWord)
            pcur->pvWord = pvNextWordBefore;
        else if (pcur->fBackward && pcur->pvWord == pvPrevWord)
            pcur->pvWord = pvPrevWordAfter;
    }
}
