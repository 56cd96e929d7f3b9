#pragma once

#include "ne/math/vec.h"

#include <cstdint>

class CBasic;
template <class T> class CScratchAry;

// A usable point of the traversal data: a place on an object where a character can take up a
// use (kinds 1 and 2 reach out from the point). While it is registered, parkour queries find it
// by its world position. Main thread.
struct STraversalUsable
{
    STraversalUsable();
    ~STraversalUsable();
    STraversalUsable(const STraversalUsable &) = delete;
    STraversalUsable &operator=(const STraversalUsable &) = delete;

    // Enters or leaves the registry; each once.
    void Register();
    void Unregister();
    // The object that hands the point out (weak; null when nobody does).
    void SetOwner(CBasic *pbasicOwner);

    SVec4 pos = {0, 0, 0, 1}; // world position
    CBasic *pbasicObject = nullptr; // the object carrying the point
    CBasic *pbasicOwner = nullptr;  // weak
    uint32_t grfOwnerUsable = 0;    // the kinds the owner lets characters use
    uint32_t grfKind = 0;           // the kinds the point itself offers
    int32_t kind = 0;               // 1 and 2: points with a reach
    int32_t iPoint = -1;
    float dReach = 0.0f;
    uint8_t fTaken = 0;
    STraversalUsable *pNext = nullptr; // the registry
    STraversalUsable *pPrev = nullptr;
    bool fRegistered = false;
};

// One candidate of a parkour query: a weak link to the usable point's owner with the point (32
// bytes, released through ReleaseScratchLinkArray).
struct SParkourCandidate
{
    CBasic *pbasicOwner; // weak
    const STraversalUsable *pusable;
    uint64_t nPad[2];
};
static_assert(sizeof(SParkourCandidate) == 32);

struct SParkourQuery
{
    // The usable points whose position lies in the box (bounds included), in registry order.
    static void CandidatesCollect(const SVec4 &posMin, const SVec4 &posMax, CScratchAry<SParkourCandidate> *pary);
};

// Unlinks each record's weak link and gives the array back to its scratch frame.
void ReleaseScratchLinkArray(CScratchAry<SParkourCandidate> *pary);

// The local offset at a usable point for one traversal kind; zero for kinds without one.
SVec4 TraversalKindOffsetGet(uint32_t grfKind);
