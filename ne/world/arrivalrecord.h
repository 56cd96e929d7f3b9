#pragma once

#include "ne/math/xform.h"

#include <cstdint>

// The records a warp's arrival is made of; the co-op session keeps the host's records in the
// same form.

// One spawn record: where and how the hero arrives.
struct SArrivalSpawnRecord
{
    SXform xf = {};
    int32_t mode = 0;
    float flView1 = 0.0f;
    float flView2 = 0.0f;
    int32_t iItem = -1;
    int32_t nSpare1 = 0;
    uint8_t bSpare = 0;
    uint8_t fMounted = 0;
    uint8_t bArrival = 1;
    int32_t nSpare2 = 0;
};

// Up to eight spawn records; the first is the one used.
struct SSpawnRecordList
{
    static constexpr int kcMax = 8;
    int32_t c = 0;
    SArrivalSpawnRecord arec[kcMax];
};
// Copies the count, clamped to the list's room, then the records.
void CopySpawnRecord(SSpawnRecordList *pdst, const SSpawnRecordList &src);
