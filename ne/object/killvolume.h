#pragma once

#include "ne/object/volume.h"
#include "ne/world/handleslot.h"

#include <cstdint>

constexpr int32_t kcidKillVolume = 189;

// A volume that kills the breakables, fragments, projectiles and characters found inside it,
// looking at a few candidates each frame and going on the next frame where it stopped. Main
// thread.
class CKillVolume final : public CVolume
{
public:
    static constexpr int s_cCandidateMax = 8;
    static constexpr int s_cRange = 4;

    CKillVolume() = default;
    ~CKillVolume() override;
    QM_CLASS_IDENTITY(kcidKillVolume)

    // While added the volume runs in frame-stage list 0.
    void OnAdd() override;
    void OnRemove() override;
    // One frame's scan.
    void Update();

    class CUpdater final : public CHandleSlot
    {
    public:
        explicit CUpdater(CKillVolume *pvolume) : CHandleSlot(0), m_pvolume(pvolume) {}
        void Run() override { m_pvolume->Update(); }
        CBasic *POwner() override { return m_pvolume; }
        CKillVolume *m_pvolume;
    };

    CUpdater m_updater{this};
    int32_t m_iRange = 0;        // the class range scanned next
    int32_t m_cidNext = -1;      // its class id scanned next; -1 its first
    CBasic *m_pResume = nullptr; // weak: the object of that class's list examined next
};

// Kills the victim that a kill volume (or null) found: fragments are destroyed at once; a
// breakable's break event fires; then a damage record for the victim is submitted at once, and
// the victim is asked to leave unless it is the hero.
void PKillObject(CLo *ploVictim, CVolume *pvolume);
