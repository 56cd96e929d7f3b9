#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CLo;

using PFNLISTENER = void (*)(void *pvData, int32_t kind, uint64_t value);

struct SListenerRecord
{
    int32_t id;
    uint64_t value;
    int32_t kind;
    uint8_t fActive;
    void *pvData;
    PFNLISTENER pfnBegin;
    PFNLISTENER pfnEnd;
};

// A set of listener records embedded in the gadget manager and the reaction skills; it
// re-evaluates whenever a record is added. Main thread.
class CListenerSet
{
public:
    CListenerSet() = default;
    virtual ~CListenerSet() { m_arec.FreeHeapBuffer(); }
    CListenerSet(const CListenerSet &) = delete;
    CListenerSet &operator=(const CListenerSet &) = delete;

    // Re-evaluates the set after a change.
    virtual void Reevaluate() {}

    // A new record; its id comes from one counter shared by all sets (the first is 0).
    int32_t Add(int32_t kind, uint64_t value, void *pvData, PFNLISTENER pfnBegin, PFNLISTENER pfnEnd);
    // Removes the record (the last takes its place) and, when it was active, calls its end
    // callback; -1 or an unknown id does nothing.
    void RemoveById(int32_t id);

    int32_t m_iList = -1; // index in the global list of sets of its kind
    int32_t m_listk = 0;
    CLo *m_ploAnchor = nullptr;
    CAry<SListenerRecord> m_arec{MEMK_Ary};
};
