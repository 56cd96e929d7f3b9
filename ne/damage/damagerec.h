#pragma once

#include "ne/damage/damageinfo.h"

#include <cstdint>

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

    SDamageInfo m_info;
    int32_t m_cRef = 0;
    uint8_t m_fCancelled = 0;
};
