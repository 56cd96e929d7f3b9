#pragma once

#include <cstdint>

// A counted record that COft script values hold, from the script runtime's
// indexed pool. So far its count: the collector's marks and the record's
// contents land with the script runtime. Main thread.
class COft
{
public:
    // A record with count 0; the process ends when the pool cannot grow.
    static COft *PNew();
    static void AddRef(COft *poft)
    {
        if (poft)
            ++poft->m_cRef;
    }
    // Count - 1; at 0 the record goes back to its pool. Null is ignored.
    static void Release(COft *poft);

    int32_t m_cRef = 0;
};
