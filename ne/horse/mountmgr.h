#pragma once

#include <cstdint>

class CHorse;
class CStep;

// A character's hold on the horse it counts as its own: the horse it may call and mount. The
// horse is held weakly. Main thread.
class CMountManager
{
public:
    explicit CMountManager(CStep *pstepOwner) : m_pstepOwner(pstepOwner) {}
    ~CMountManager();
    CMountManager(const CMountManager &) = delete;
    CMountManager &operator=(const CMountManager &) = delete;

    // The held horse, whatever the riding state; null when none.
    CHorse *PMount() const { return m_phorse; }
    // True when the owner may take the horse: a living horse of no other side, ridden by nobody
    // else, while the owner rides no other horse. Then the horse becomes the owner's. False for
    // null.
    bool FCanMountHorse(CHorse *phorse);
    // Lets go of the held horse and starts over in the mode.
    void Reset(int32_t mode);

    CStep *m_pstepOwner;
    CHorse *m_phorse = nullptr; // weak
    int32_t m_mode = 0;
};

// The rider mounts the horse at once; a horse with another rider loses it first.
void SetHorseRider(CHorse *phorse, CStep *pstepRider);
