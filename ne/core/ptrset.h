#pragma once

#include <cstdint>

class CSlotHeap;

// A record with a virtual table that watches an object through the object's
// back-pointer set. It registers its own address with bit 0 set, and is told
// instead of nulled when the object dies; it then removes its entry itself.
class IPtrSetWatcher
{
public:
    virtual void OnTargetGone(void *pvTarget) = 0;

protected:
    ~IPtrSetWatcher() = default;
};

// The back-pointers of an object: the addresses of every place that holds a
// tracked reference to it, so that its death can clear them. The first entry
// is inline; more go to pages of six from the "CPtrSet::SPage" slot heap.
// An entry is registered at most once and the order carries no meaning.
// Main thread only, like the slot heap behind it; no lock.
class CPtrSet
{
public:
    static constexpr int kcEntryPage = 6;
    static constexpr uintptr_t kgrfWatcher = 1; // entry bit of a watcher

    // One cache line; a page in the list holds 1 to 6 entries.
    struct alignas(64) SPage
    {
        int cEntry;
        void *apv[kcEntryPage]; // [0, cEntry) in use, the rest null
        SPage *pNext;
    };

    CPtrSet() = default;
    CPtrSet(const CPtrSet &) = delete;
    CPtrSet &operator=(const CPtrSet &) = delete;
    ~CPtrSet() { Clear(); }

    // Null is never registered.
    void Add(void *pv);
    // Nothing happens when pv is absent.
    void Remove(void *pv);
    // Overwrites the entry pvOld in place (a registered slot moved); false,
    // changing nothing, when pvOld is absent.
    bool Replace(void *pvOld, void *pvNew);
    // Forgets every entry and returns every page.
    void Clear();

    // The object pvTarget dies: every plain entry's pointer word is nulled,
    // every watcher told, and the set ends empty.
    void DetachReferrers(void *pvTarget);

    bool FContains(const void *pv) const;
    int CEntry() const;

    // The page heap, never destroyed: sets inside objects that outlive the
    // static destructors still give their pages back safely.
    static CSlotHeap *PSlotHeapPage();

    void *m_pvFirst = nullptr; // the inline entry
    SPage *m_pPage = nullptr;  // head of the page list; new entries go here

private:
    void FreePage(SPage **ppPage);
    // Takes out entry i of page *ppPage by moving the page's last entry in.
    void RemoveAt(SPage **ppPage, int i);
};

static_assert(sizeof(CPtrSet::SPage) == 64 && alignof(CPtrSet::SPage) == 64);
static_assert(sizeof(CPtrSet) == 16);

class CBasic;

// Tracked references: a slot that holds a target is registered, by its
// address, in the target's back-pointer set, so that the target's death nulls
// the slot. The engine's objects keep their set in their root, which is
// defined above the core; the root fills this record before main.
struct STrackedRefLinks
{
    CPtrSet *(*pfnReferrers)(CBasic *pbasic);
};
extern STrackedRefLinks g_trackedreflinks;

// The back-pointer set of an engine object, through the record.
CPtrSet &ReferrersOf(CBasic *pbasic);
// The back-pointer set of any other target: its member `referrers`.
template <class T> CPtrSet &ReferrersOf(T *p)
{
    return p->referrers;
}

// Points the tracked reference *ppbasic at pbasic: the slot is registered in the target's
// back-pointer set, so the target's death nulls it. Null just unregisters the old target.
void SetTrackedRef(CBasic **ppbasic, CBasic *pbasic);
