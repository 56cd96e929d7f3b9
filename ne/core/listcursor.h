#pragma once

// Running walks over intrusive linked lists that may change while they are walked (the world's
// object lists, timers and views). Callbacks of a walk may unlink any element, so every running
// walk registers a cursor that holds the address of the link word it reads next: a forward
// cursor a next word (or the list's head word), a backward cursor a previous word (or the
// list's tail word). Unlinking an element moves the cursors that stand on its link words to its
// neighbours' words first. One chain per list kind; main thread only.
struct SListCursor
{
    void *pvWord = nullptr; // the link word read next (a T ** of the walked list)
    SListCursor *pNext = nullptr;
    bool fBackward = false;
};

class CListCursorChain
{
public:
    // A walk starts at the word pvWord (the head word forwards, the tail word backwards).
    void Push(SListCursor *pcur, void *pvWord, bool fBackward);
    // The walk ends; cursors pushed later are popped first.
    void Pop(SListCursor *pcur);
    // An element leaves its list: forward cursors on its next word go to pvNextWordBefore (the
    // previous element's next word or the head word), backward cursors on its previous word go
    // to pvPrevWordAfter (the next element's previous word or the tail word).
    void OnUnlink(void *pvNextWord, void *pvNextWordBefore, void *pvPrevWord, void *pvPrevWordAfter);
    bool FEmpty() const { return !m_pcurHead; }

private:
    SListCursor *m_pcurHead = nullptr;
};

// The element a cursor reaches next; null at the end of the list.
template <class T> T *PCursorNext(const SListCursor &cur)
{
    return *static_cast<T **>(cur.pvWord);
}
