#pragma once

#include "ne/damage/damageinfo.h"

#include <cstdint>

class CDamageQueue;
class CDamageResult;

// Appended to a record's damage tags while its result is only predicted: the source's and
// delegate's hooks recognise a prediction by it and skip their side effects.
constexpr uint64_t khashDamageTagPrediction = 0x7e6185b3c3b4eb2dull;

// A submitted damage description on its way through the damage queue: a counted copy of the
// description, from the "CDamageRec" slot heap. Cancelling it makes the queue drop it. Main
// thread.
class CDamageRec
{
public:
    // A record holding one reference and the description copied in; null when the heap cannot
    // grow.
    static CDamageRec *PAlloc(const SDamageInfo &info);
    void AddRef() { ++m_cRef; }
    // At zero the record is destroyed and its slot returned.
    void Release();

    void Cancel() { m_fCancelled = 1; }
    bool FCancelled() const { return m_fCancelled != 0; }

    // Hands the record's own description to the queue, unless it is no longer open or its
    // attack already hit its target.
    void Trigger(bool fImmediate);
    // Turns the record into a result and dispatches it, unless its target is not in the world,
    // its source or owner is gone, or its attack already hit its target.
    void Resolve(CDamageQueue &queue);
    // The result the record would give, adjusted by the hooks but neither finalised,
    // dispatched nor recorded as a hit; the caller holds the reference. Null when the hooks
    // cancel the record.
    CDamageResult *PredictResult();

    SDamageInfo m_info;
    int32_t m_cRef = 0;
    uint8_t m_fCancelled = 0;
};
