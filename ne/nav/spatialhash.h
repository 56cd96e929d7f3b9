#pragma once

#include <cstdint>

// The navigation spatial hash: bucket heads of 32,768 bytes, cleared, whose entries come from
// the "SpatialHash" slot heap. Built before main; main thread.
class CSpatialHash
{
public:
    static constexpr int s_cbBuckets = 32768;
    static constexpr int s_cBucket = s_cbBuckets / int(sizeof(void *));

    CSpatialHash();
    ~CSpatialHash();
    CSpatialHash(const CSpatialHash &) = delete;
    CSpatialHash &operator=(const CSpatialHash &) = delete;

    void **m_apvBucket; // s_cBucket heads, null while empty
};

extern CSpatialHash g_spatialhashNav;
