#pragma once

// An intrusive doubly linked list that one walk at a time may traverse while its elements are
// linked and unlinked: the walk's next element is kept by the list, and unlinking that element
// moves it on. T names its links through the two member pointers. The owner's thread only.
template <class T, T *T::*pmNext, T *T::*pmPrev> struct TWalkList
{
    // At the tail; during a walk that had reached the end, the walk meets the newcomer.
    void Append(T *p)
    {
        p->*pmNext = nullptr;
        p->*pmPrev = pTail;
        (pTail ? pTail->*pmNext : pHead) = p;
        pTail = p;
        if (fWalking && !pWalkNext)
            pWalkNext = p;
    }

    void Unlink(T *p)
    {
        if (pWalkNext == p)
            pWalkNext = p->*pmNext;
        (p->*pmPrev ? p->*pmPrev->*pmNext : pHead) = p->*pmNext;
        (p->*pmNext ? p->*pmNext->*pmPrev : pTail) = p->*pmPrev;
        p->*pmNext = p->*pmPrev = nullptr;
    }

    // Calls fn on every element, including those appended meanwhile; fn may unlink any element.
    template <class Fn> void Walk(Fn fn)
    {
        fWalking = true;
        pWalkNext = pHead;
        while (T *p = pWalkNext) {
            pWalkNext = p->*pmNext;
            fn(p);
        }
        fWalking = false;
    }

    T *pHead = nullptr;
    T *pTail = nullptr;
    T *pWalkNext = nullptr;
    bool fWalking = false;
};
