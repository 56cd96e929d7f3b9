#pragma once

#include <cstdint>

// A counted record that COft script values hold, from the script runtime's
// indexed pool. So far its count and what the collector reads of it: its dead
// flag and the phase it was last marked in; the record's contents land with
// the instructions that fill it. Main thread.
class COft
{
public:
    static constexpr uint8_t kgrfDead = 2; // torn down

    // A record with count 0; the process ends when the pool cannot grow.
    static COft *PNew();
    static void AddRef(COft *poft)
    {
        if (poft)
            ++poft->m_cRef;
    }
    // Count - 1; at 0 the record goes back to its pool. Null is ignored.
    static void Release(COft *poft);

    bool FDead() const { return (m_grf & kgrfDead) != 0; }

    int32_t m_cRef = 0;
    uint8_t m_grf = 0;
    uint8_t m_mark = 0; // bit 0: the collector phase last marked in
};
