#pragma once

#include "ne/object/lo.h"
#include "ne/object/lodata.h"

#include <cstdint>

class CSpliceList;

constexpr int32_t kcidLoList = 371;
constexpr int32_t kcidLoAry = 372;
constexpr int32_t kcidLoListData = 1081;
constexpr int32_t kcidLoAryData = 1082;

// Definitions of object containers.
struct SLoListData : SLoData
{
};

// The array's link numbers, each a link of the owner's spawn group; a
// negative number stands for no object. The fields around them keep the
// places packs store them in; the array does not read them.
//
// Who owns the link buffer follows from who owns the record: a record a pack
// holds points into the pack's memory, which goes with the pack; a record
// made at run time owns its buffer, which only SetLinks gives it, and its
// destroy function frees it.
struct SLoAryData : SLoListData
{
    int32_t m_nReservedA = 2;
    const int32_t *m_aiLink = nullptr;
    int32_t m_cLink = 0;
    int64_t m_nReservedB = 5;

    // A record made at run time: replaces its links by a copy of c numbers
    // (none for c <= 0 or null), freeing the buffer it had.
    void SetLinks(const int32_t *aiLink, int32_t c);
    // Frees the buffer SetLinks gave; the record then holds no links.
    void FreeLinks();
};

// A world object that stands for a set of other objects. Every container
// answers these five questions.
class CLoList : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidLoList)

    // Element slots, null slots included.
    virtual int Count() const = 0;
    // The object in slot i (null for a dead element); i below Count.
    virtual CLo *PAt(int i) const = 0;
    // Copies the first min(cMax, Count) slots, nulls included; how many.
    virtual int CopyOut(int cMax, CLo **aploOut) const = 0;
    // Every live element is of the class or a descendant; true when none lives.
    virtual bool FAllOfClass(int cid) const = 0;
    // Some slot holds exactly plo (null: some slot is null).
    virtual bool FContains(const CLo *plo) const = 0;
};

// An ordered array of weak references filled from its definition when it
// is linked into the world: slot i stands for link number i, and a dead
// element turns null in place. Scripts see it as a list that reads the
// slots themselves. Main thread.
class CLoAry final : public CLoList
{
public:
    CLoAry() = default;
    CLoAry(const CLoAry &) = delete;
    CLoAry &operator=(const CLoAry &) = delete;
    // Unregisters the live slots and drops a script list still held.
    ~CLoAry() override;
    QM_CLASS_IDENTITY(kcidLoAry)

    void LinkIntoWorld() override;
    void UnlinkFromWorld() override;
    // The base removal, then every element takes the array's task span.
    void RequestRemove() override;
    void ApplyStateChange(int kind, int arg) override;
    void OnMissionFollowStateChange(int state) override;

    int Count() const override { return m_c; }
    CLo *PAt(int i) const override { return m_aplo[i]; }
    int CopyOut(int cMax, CLo **aploOut) const override;
    bool FAllOfClass(int cid) const override;
    bool FContains(const CLo *plo) const override;

    // Takes a reference on the list and drops the one on the list it held.
    void SetElementList(CSpliceList *plist);

    // The counted list scripts see in place of the array; null while not
    // linked or without a list record.
    CSpliceList *m_plistElements = nullptr;

private:
    void ClearSlots();

    // The slots are registered by address, so the buffer never moves: it is
    // made once at the size of the link table.
    CLo **m_aplo = nullptr;
    int m_c = 0;
};

// The element list of an object container; null for any other object.
CSpliceList *PLoAryList(const CLo *plo);
