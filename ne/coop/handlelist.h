#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CBitReader;
class CHandleList;
class CLo;
class CSnapObject;

// One replicated object id of a handle list.
struct SHandleEntry
{
    CHandleList *m_plist;
    int32_t m_id;   // session object id (4-bit slot, 28-bit serial); -1 for none
    int32_t m_hsub; // snapshot-event subscription; -1 while it has none
};
static_assert(sizeof(SHandleEntry) == 16);

// The component that keeps a handle list learns of its resolutions here.
class IHandleListOwner
{
public:
    // One object per entry in entry order, null where the id did not
    // resolve. The array lives on the caller's scratch stack for the call.
    virtual void OnHandlesResolved(CHandleList *plist, const SAryHeader<CLo *> &aryObj) = 0;
    // The owning engine object, or null.
    virtual CLo *POwner() = 0;

protected:
    ~IHandleListOwner() = default;
};

// A short list of replicated object ids kept in a component's snapshot
// state. Each side resolves the ids through the session; an id whose object
// has not arrived yet stays and waits for the object's snapshot event. The
// entries are reserved once, so subscriptions can point at them. No lock.
class CHandleList
{
public:
    // Reserves exactly cMax entries when cMax is above 0.
    CHandleList(IHandleListOwner *plistener, int cMax);
    ~CHandleList();
    CHandleList(const CHandleList &) = delete;
    CHandleList &operator=(const CHandleList &) = delete;

    int C() const { return m_aryEntry.C(); }
    // Ends every subscription; the buffer stays.
    void Clear();
    // Resolves every id, subscribes for those that did not resolve and hands
    // the objects to the owner.
    void Refresh();
    // The subscription's callback: the object of the entry has arrived.
    static void OnSnapshotEvent(CSnapObject *psnapobj, void *pvEntry);
    // Count in [0, max], then the ids; does not refresh.
    void ReadFrom(CBitReader &reader);
    // -1 for an index outside the list.
    int IdAt(int i) const;
    // Replaces entry i (an index outside the list is ignored).
    void Set(int i, int id);
    // Replaces the list by the ids; the new count. Callers keep within the
    // maximum.
    int AssignIds(const SAryHeader<int32_t> &aryId);

    int m_cMax; // wire width of the count and the reserved capacity
    IHandleListOwner *m_plistener;
    CAry<SHandleEntry> m_aryEntry{MEMK_Ary};

private:
    void Append(int id);
    static void EndSubscription(SHandleEntry &entry);
};
