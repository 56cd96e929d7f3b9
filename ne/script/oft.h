#pragma once

#include <cstdint>

// One 16-byte pair of a COft value, copied as the script built it.
struct SOftPair
{
    uint64_t aqw[2];
};

// A counted record that COft script values hold, from the script runtime's
// indexed pool: its count, what the collector reads of it (its dead flag and
// the phase it was last marked in) and the pairs it was built from. Main thread.
class COft
{
public:
    static constexpr uint8_t kgrfDead = 2; // torn down

    COft() = default;
    COft(const COft &) = delete;
    COft &operator=(const COft &) = delete;
    ~COft();

    // A record with count 0; the process ends when the pool cannot grow.
    static COft *PNew();
    // A record with count 0 holding copies of the cpair pairs at pvPairs.
    static COft *PNewFromPairs(const void *pvPairs, int cpair);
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
    int32_t m_cpair = 0;
    SOftPair *m_apair = nullptr; // owned; null without pairs
};
