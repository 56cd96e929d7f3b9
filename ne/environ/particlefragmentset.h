#pragma once

#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

constexpr int32_t kcidParticleFragmentSetData = 1079;

// One fragment mesh of a set (48 bytes of pack data): the mesh, where each fragment's records
// start, how many fragments there are and the key that emitters find it by.
struct SParticleFragment
{
    const void *pmesh;
    const uint32_t *aoffset;
    int32_t coffset;
    int32_t cfragment; // F; 0: no GPU records
    uint64_t key;
    const void *pvRecords; // (last offset + 1) x F records of 48 bytes
    uint64_t qwReserved;

    // The GPU records of the entry: (last offset + 1) x F; 0 without fragments.
    uint32_t CRecord() const;
};
static_assert(sizeof(SParticleFragment) == 48);

// A fragment set (data class 1079). Linking shares each fragment's GPU buffer by key and lists
// the set; unlinking gives both back and makes every emitter look its fragment up again.
// Main thread.
struct SParticleFragmentSetData : SLoData
{
    SDataList<SParticleFragment> m_afrag;

    // Load hooks (Activate and Deactivate); the definition's own reset does not follow unlink.
    static void Link(SLoadable *pload);
    static void Unlink(SLoadable *pload);
};
