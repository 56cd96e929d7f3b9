#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>

// Where in a block of raw script storage the counted values live: entries sorted by their
// offset from a base address, each with the value's kind, so that an environment or a
// thread's value stack can release, move or trace its values without knowing their layout.
// The first four entries are held in the record itself. Main thread; no lock.
class CValueReleaseList
{
public:
    static constexpr int s_cEntryInline = 4;

    CValueReleaseList() = default;
    CValueReleaseList(const CValueReleaseList &) = delete;
    CValueReleaseList &operator=(const CValueReleaseList &) = delete;
    ~CValueReleaseList() { Destroy(); }

    // Registers (a reference kind), re-kinds or, for any other kind, unregisters the value at
    // the address; answers the kind registered there before, kVarkNone for none.
    vark SetKind(const void *pv, vark vk);
    // Releases every registered value, last first, and empties the list; the buffer stays.
    void ReleaseAll();
    // ReleaseAll, then frees a heap buffer.
    void Destroy();
    // Releases and unregisters the values in [pv, pv + cb); nothing below 8 bytes.
    void ReleaseRange(const void *pv, int64_t cb);
    // After the bytes of [pvOld, pvOld + cb) moved to pvNew: the entries there follow them,
    // and weak references are registered at their new places. Nothing below 8 bytes.
    void MoveRange(const void *pvNew, const void *pvOld, int64_t cb);
    // A new base with the same offsets: weak references move with the values.
    void Rebase(uint8_t *pbBaseNew);
    void Swap(CValueReleaseList &other);
    // A new base for a block whose values are not registered or were moved already.
    void SetBase(uint8_t *pbBase) { m_pbBase = pbBase; }

    uint8_t *PbBase() const { return m_pbBase; }
    int C() const { return m_c; }
    // The offset and kind of entry i.
    int32_t IbEntry(int i) const { return int32_t(uint32_t(Pentries()[i])); }
    vark VkEntry(int i) const { return vark(Pentries()[i] >> 32); }
    uint8_t *PbEntry(int i) const { return m_pbBase + IbEntry(i); }

    // Re-registers a weakly held value moved from pvOld to pvNew.
    static void MoveWeak(void *pvNew, void *pvOld, vark vk);

private:
    uint64_t *Pentries() { return m_pentryHeap ? m_pentryHeap : m_aentryInline; }
    const uint64_t *Pentries() const { return m_pentryHeap ? m_pentryHeap : m_aentryInline; }
    // The first entry whose offset is not below ib.
    int ILowerBound(int32_t ib) const;
    void RemoveAt(int i);
    bool FInsertAt(int i, uint64_t entry);

    uint8_t *m_pbBase = nullptr;
    uint64_t *m_pentryHeap = nullptr; // null while the entries fit inline
    int m_c = 0;
    int m_cAlloc = s_cEntryInline;
    uint64_t m_aentryInline[s_cEntryInline] = {};
};
