#pragma once

#include "ne/core/slotheap.h"

#include <cstdint>

class CBasic;
class CJolt;
class CJoltObject;

// The world's camera jolts, in creation order, on the "CJolt" slot heap; one, a member of the
// world object. Jolt records and the jolt object's animation nodes take their ids from one
// counter, so ids are unique across both. Main thread, no lock.
class CJoltManager
{
public:
    CJoltManager();
    ~CJoltManager();
    CJoltManager(const CJoltManager &) = delete;
    CJoltManager &operator=(const CJoltManager &) = delete;

    int32_t IdNext() { return m_idNext++; }
    // A fresh record appended at the tail with the next id; the pool grows without limit.
    CJolt *PjoltAdd();
    // Unlinks the record (moving any walk standing on it to its successor), drops its target
    // and returns it to the pool.
    void Remove(CJolt *pjolt);
    // Removes every record at once, without fading.
    void Clear();
    int CJolts() const;

    // The world-wide shake at a camera (its world matrix): the camera-local offset transform.
    // Expires finished jolts as it walks.
    void EvalCameraJolts(const struct SXform &matCamera, struct SXform *pxformOut);

    CJolt *m_pjoltHead = nullptr;
    CJolt *m_pjoltTail = nullptr;
    // The jolt object that animates the camera; cleared when that object dies.
    CBasic *m_pjoltobjCamera = nullptr;

private:
    int32_t m_idNext = 1;
    CSlotHeap m_slotheap;
};
