#pragma once

#include <cstdint>

class CBasic;

// Number of update lists of the world; lists 0 to 4 are served by update phases, list 5 never.
constexpr int kcUpdateList = 6;

// Registration of an object in the world's update lists: every transform-solving object embeds
// one. An updater is listed only while it has something to do (a request, a settle countdown or
// a hold), so the lists stay short; within a phase it is called until it reports done, never
// before its parent's updater in the same list has finished. Lists of the global world object;
// main thread only.
class SWorldUpdater
{
public:
    SWorldUpdater() = default;
    SWorldUpdater(const SWorldUpdater &) = delete;
    SWorldUpdater &operator=(const SWorldUpdater &) = delete;
    // The owner unregisters its updater (disabled flag and SyncRegistration) before it dies.
    virtual ~SWorldUpdater() = default;

    // Called by the phase sweep: 1 or 2 when done for this phase, anything else to be called
    // again in the next sweep of the same phase.
    virtual int Update() = 0;
    // The object that embeds the updater.
    virtual CBasic *Owner() = 0;
    virtual void OnRegistrationChanged() {}
    // Moves a listed updater to the list of kind listk; the kind is stored in any case.
    virtual void SetUpdateList(int8_t listk);

    // Recomputes whether the updater wants to be listed and applies it.
    void SyncRegistration();
    // One solve: the settle countdown goes down by one towards 0.
    void CountdownStep();
    // Drops one hold; the last one leaves at least two settling solves.
    void ReleaseHold();
    // Links the updater below pupdParent; a link that would close a cycle is not made but
    // recorded with the world, which retries it at every update until the cycle is broken.
    void SetParent(SWorldUpdater *pupdParent);

    // The settle countdown, 0 to 3, in the low two bits of m_bSettle.
    int CSettle() const { return m_bSettle & kgrfSettle; }
    void SetSettle(int cSettle) { m_bSettle = uint8_t((m_bSettle & ~kgrfSettle) | (cSettle & kgrfSettle)); }

    static constexpr uint8_t kgrfSettle = 0x03;
    static constexpr uint8_t kfOrderHero = 0x01;      // set by the hero's constructor
    static constexpr uint8_t kfOrderCharacter = 0x02; // set by every character's constructor

    int32_t m_iList = -1;                  // slot in its update list; -1 when not listed
    SWorldUpdater *m_pupdParent = nullptr; // null for none
    int8_t m_listk = 0;                    // the update list (0..4) it belongs to
    int8_t m_regstate = -1;                // -1 not registered, 0 settling, 1 active
    uint8_t m_bSettle = 0;                 // low two bits: settle countdown; the rest untouched
    uint8_t m_cHold = 0;
    uint8_t m_abRequest[2] = {0, 0}; // activity request bits
    uint8_t m_fDisabled = 1;         // bit 0: the owner is not in the world
    uint8_t m_grfOrder = 0;          // kfOrderHero, kfOrderCharacter
};
