#pragma once

#include <cstdint>

// The physics query world, a member of the world object. So far only the query hold: while it
// is set, bundles queued meanwhile wait and start together at the release. Main thread.
class CXp
{
public:
    // Setting the hold twice, or releasing it twice, does nothing the second time.
    void SetQueryHold(bool fHold);
    bool FQueryHold() const { return m_fHold != 0; }
    // Brings the broadphase tree up to date; first delivers every queued bundle.
    void RefitTree();
    // Delivers every queued bundle; returns when none is left.
    void ProcessQueuedBundles();

    uint8_t m_fHold = 0;
};
