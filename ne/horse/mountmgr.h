#pragma once

#include <cstdint>

class CHorse;
class CStep;

// A character's hold on the horse it counts as its own (its claim): the horse it may call and
// mount. The horse is held weakly, and the horse names this owner as its claimant while it is
// held. Main thread.
class CMountManager
{
public:
    explicit CMountManager(CStep *pstepOwner) : m_pstepOwner(pstepOwner) {}
    ~CMountManager();
    CMountManager(const CMountManager &) = delete;
    CMountManager &operator=(const CMountManager &) = delete;

    // The held horse, whatever the riding state; null when none.
    CHorse *PMount() const { return m_phorse; }
    // Takes the horse when the owner may have it: owned by the owner's machine, a roster role
    // that allows riders, not ridden by someone else, a hero horse only for a hero or a member
    // of a hero-horse roster, and not claimed by another living character unless the owner is a
    // hero. A horse the owner already rides answers true unchanged. False for null.
    bool FClaimHorse(CHorse *phorse);
    // Makes the horse (or null) the held one. A horse has one claimant: another holder of the
    // new horse lets go of it first.
    void SetMount(CHorse *phorse);
    // Lets go of the held horse and starts over in the mode.
    void Reset(int32_t mode);

    CStep *m_pstepOwner;
    CHorse *m_phorse = nullptr; // weak
    int32_t m_mode = 0;
};

// The rider mounts the horse at once; a horse with another rider loses it first.
void SetHorseRider(CHorse *phorse, CStep *pstepRider);
