#pragma once

#include "ne/core/ary.h"
#include "ne/core/hashmap.h"
#include "ne/core/memk.h"
#include "ne/script/basic.h"
#include "ne/script/variant.h"

#include <cstdint>

class CBitWriter;
class CBitReader;
class CDict;
class CSpliceList;

// At most this many entries travel in one bit form (a 4-bit count).
constexpr int kcDictEntryWireMax = 15;

// Told after every change of a dictionary it listens to.
class IDictListener
{
public:
    virtual void OnDictChanged(CDict *pdict) = 0;

protected:
    ~IDictListener() = default;
};

// Keys both machines know: such a key travels as its index.
struct SDictKeyTable
{
    struct SEntry
    {
        uint64_t m_key;
        uint8_t m_vark;
        uint8_t m_fExcluded; // never sent
    };
    const SEntry *m_aentry = nullptr;
    int m_c = 0;
};

// Reference-counted map from a 64-bit name hash to a value, with change
// listeners and a read-only flag that its holders set. Main thread only.
class CDict : public CBasic
{
public:
    explicit CDict(memk memk);
    ~CDict() override;

    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // Each modifying operation does nothing while read-only and notifies
    // the listeners only when the contents changed.
    void SetValue(uint64_t key, const CVariant &var);
    void AddIfAbsent(uint64_t key, const CVariant &var);
    void ReplaceValue(uint64_t key, const CVariant &var);
    void RemoveKey(uint64_t key);
    // Empties the table and frees its storage; notifies even when empty.
    void Clear();
    void Merge(const CDict *pdictOther);

    // A void value when absent.
    CVariant GetValue(uint64_t key) const;
    CVariant GetValueOr(uint64_t key, const CVariant &varDefault) const;
    bool FHasKey(uint64_t key) const { return PvarFind(key) != nullptr; }
    // Equal outside the akeyIgnore keys; false for a null other.
    bool FMatches(const CDict *pdictOther, const uint64_t *akeyIgnore = nullptr, int cIgnore = 0) const;
    // Keys in iteration order: ascending bucket, newest first in a bucket.
    void GetKeys(CAry<uint64_t> *parykey) const;
    // "KEYS": the keys in that order as a new list of count 0, whose reader takes its
    // reference; null when no list can be had.
    CSpliceList *PKeyList() const;
    int C() const { return m_map.C(); }

    void AddListener(IDictListener *plistener) { m_aplistener.Append(plistener); }
    void RemoveListener(IDictListener *plistener);

    // The bit form. A null dictionary sends one 0 bit; at most 15 entries
    // go out (more is a holder's error, asserted, and the rest is dropped).
    static void Serialize(CBitWriter *pbw, const CDict *pdict, const SDictKeyTable &keytable);
    // Releases *ppdict and reads a new dictionary (category "Splice") into
    // it, holding one reference for the caller; null for an absent one.
    static void Deserialize(CBitReader *pbr, CDict **ppdict, const SDictKeyTable &keytable);

    uint8_t m_fReadOnly = 0;

private:
    CVariant *PvarFind(uint64_t key) const;
    void Insert(uint64_t key, const CVariant &var);
    void Notify();
    template <class F> void ForEach(F f) const;

    CHashMap m_map; // value word: a CVariant owned by the node
    CAry<IDictListener *> m_aplistener;
    memk m_memk;
};

// A new empty dictionary; never null (out of memory ends the process).
CDict *PDictNew(memk memk);

// The game's global state dictionary: counted, null until made. Main thread.
extern CDict *g_pdictGameState;
CDict *PGameStateDict();
