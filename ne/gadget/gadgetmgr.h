#pragma once

#include "ne/core/ary.h"
#include "ne/gadget/listenerset.h"

#include <cstdint>
#include <vector>

class CAnimSet;
class CBasic;
class CGadget;
struct SAnimClip;
class CSpliceList;

constexpr int kcPreserveWindowMax = 8;

// One window a script keeps open: its kind, parameter and time span (game ticks).
struct SWindowRequest
{
    int32_t wink;
    uint64_t oidParam;
    int32_t tickStart;
    int32_t tickEnd; // -14400: until the group's latest time
};

// Windows preserved together and the animation-set requests made for them.
struct SPreserveWindowGroup
{
    int32_t id;
    int32_t tickLatest;
    int32_t grfClass; // bit c for each window class c present
    int32_t aidRequest[kcPreserveWindowMax];
    int32_t cMember;
};

// Kinds of the manager's animation slots: its own, or driven by an object.
constexpr int32_t kanimslotOwn = 0;
constexpr int32_t kanimslotDriven1 = 1;
constexpr int32_t kanimslotDriven2 = 2;

// An animation slot of the manager: its kind, the object driving it and the clip it plays.
struct SGadgetAnimSlot
{
    int32_t kind;
    CBasic *pobjDriver;
    const SAnimClip *pclip;
};

// A timed entry of the manager: windows kept open until its tick.
struct SGadgetTimedEntry
{
    int32_t id;
    int32_t tick; // game ticks
    int32_t grfClass;
    std::vector<int32_t> aiWindow;
};

// A character's gadgets and abilities: so far its preserved animation windows, its listener
// set and whether an ability is active. Main thread.
class CGadgetManager
{
public:
    // Registers the manager's own listener record.
    explicit CGadgetManager(CAnimSet *panimsetOwner);
    ~CGadgetManager() { m_agroup.FreeHeapBuffer(); }
    CGadgetManager(const CGadgetManager &) = delete;
    CGadgetManager &operator=(const CGadgetManager &) = delete;

    // PRESERVE_WINDOWS: the script's list of SPreserveWindow structures (null: empty) as
    // window requests for PreserveWindows; -1 also when the structure type is unknown.
    int32_t PreserveWindowsFromList(const CSpliceList *plist);
    // Asks the character's animation set for one request per window and keeps them as a new
    // group: its id, or -1 (nothing stored) for no windows, more than eight, none with a time,
    // or windows of classes 0 and 2 together.
    int32_t PreserveWindows(const SWindowRequest *areq, int cReq);
    // The first group holding the request, or -1.
    int32_t WindowGroupOfRequest(int32_t idRequest) const;
    // Forgets the group (the last takes its place); its requests stay with the animation set.
    void UnpreserveWindows(int32_t idGroup);
    // At least one gadget's current ability is active.
    bool FAnyAbilityActive() const;
    // An ability runs or an object is held: its character must not be unspawned.
    bool FIsBusy() const { return m_pobjHeld || FAnyAbilityActive(); }

    // The object the character holds, or null.
    CBasic *PHeldObject() const { return m_pobjHeld; }

    CAnimSet *m_panimset;
    std::vector<CGadget *> m_apgadget;
    std::vector<SGadgetAnimSlot> m_aslot;
    CGadget *m_pgadgetCurrent = nullptr;
    bool m_fCurrentAbility = false;
    std::vector<SGadgetTimedEntry> m_atimed;
    std::vector<int32_t> m_aiWindow; // the manager's own window indices
    CBasic *m_pobjHeld = nullptr;
    CAry<SPreserveWindowGroup> m_agroup{MEMK_Ary};
    CListenerSet m_listeners;
    CAry<uint32_t> m_agrfAbilityCurrent{MEMK_Ary}; // flags of each gadget's current ability
};
