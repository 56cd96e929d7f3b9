#pragma once

#include "ne/converse/proximitypackuser.h"
#include "ne/core/ary.h"
#include "ne/file/packindexmap.h"

#include <cstdint>

class CPackReq;

// The world's proximity pack list is addressed by one 64-bit mask word.
constexpr int kcProximityPackMax = 64;
// How many of the listed packs are asked for at once.
constexpr int kcProximityPackRequested = 7;

struct SProximityPackEntry
{
    uint64_t hashPack;
    uint8_t chunk; // 255: the pack belongs to no content chunk
};

// Keeps one pack-pager request filled with the seven listed proximity packs whose nearest
// user is closest to the world's focus; the request changes only when that choice does. It
// also tracks which listed packs are loaded, as the pack set reports them. One global object;
// main thread.
class CProximityPacks
{
public:
    CProximityPacks() = default;
    ~CProximityPacks();
    CProximityPacks(const CProximityPacks &) = delete;
    CProximityPacks &operator=(const CProximityPacks &) = delete;

    // A user not registered and with a non-empty mask is appended.
    void Register(CProximityPackUser *puser);
    // The last user takes the user's place.
    void Unregister(CProximityPackUser *puser);
    void SetPriorityUser(CProximityPackUser *puser);
    // Only the current priority user is cleared.
    void ClearPriorityUser(CProximityPackUser *puser);
    // Sets the bit of each listed pack among the two names; unknown names add nothing.
    void AddPacksToMask(uint64_t *pgrf, uint64_t hashPackA, uint64_t hashPackB) const;

    // Start-up: the request (kind 3) is made, set partial and listed with the pager.
    void CreateRequest();
    // Follows the world's list: rebuilt only when it differs in length or order.
    void RefreshEntries();
    void ResolveChunks();
    // The frame's scoring pass.
    void Update();
    // A listed pack changed public state: leaving the loaded state clears its bit, entering
    // it sets it.
    void OnPackStateChanged(int32_t iEntry, int32_t stateOld, int32_t stateNew);
    // The pack set binds its proximity-kind packs again: every loaded bit is cleared first.
    void ClearLoadedMask() { m_grfLoaded = 0; }

    // The entry index of a listed pack, -1 when not listed.
    int32_t EntryIndex(uint64_t hashPack) const { return m_mapEntry.Find(hashPack); }
    bool FEntryLoaded(int32_t iEntry) const
    {
        return iEntry >= 0 && iEntry < kcProximityPackMax && ((m_grfLoaded >> iEntry) & 1);
    }

    CPackReq *m_preq = nullptr; // counted
    uint64_t m_grfSelected = 0;
    CAry<CProximityPackUser *> m_arypuser;
    CProximityPackUser *m_puserPriority = nullptr;
    CAry<uint64_t> m_arygrfPriority; // masks that are always requested first
    CPackIndexMap m_mapEntry;
    CAry<SProximityPackEntry> m_aryentry;
    uint64_t m_grfLoaded = 0;

private:
    void SelectPacks(const float *ascore);
};

extern CProximityPacks g_proximitypacks;
