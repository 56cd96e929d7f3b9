#pragma once

#include "ne/object/volume.h"

#include <cstdint>
#include <vector>

constexpr int32_t kcidRangedCombatRejectVolume = 194;

// A place where ranged combat is refused. Every added one is listed by the one reject monitor,
// which records the volume the hero's aimed shot would enter. Main thread.
class CRangedCombatRejectVolume final : public CVolume
{
public:
    QM_CLASS_IDENTITY(kcidRangedCombatRejectVolume)

    // Joins and leaves the monitor's list; the last one out of the list takes its place.
    void OnAdd() override;
    void OnRemove() override;
    // True when some listed volume contains the point.
    static bool FListedVolumeContains(const SVec4 &pos);
    // World unload: the monitor lets its thunk go and forgets the recorded volume and the time
    // of its last blocked-shot conversation.
    static void ReleaseRecord();

    uint64_t SHOT_BLOCKED_CONVO = ~0ull; // conversation played when a shot is blocked; -1 none
    int32_t m_iMonitor = -1;             // index in the monitor's list, -1 while not listed
};

// The monitor of the reject volumes: the added volumes in list order, the volume the hero's
// predicted shot enters, the training-tag thunk held while one is recorded, and the game tick
// of the last blocked-shot conversation.
struct SRangedRejectMonitor
{
    std::vector<CRangedCombatRejectVolume *> m_apvolume; // weak: each leaves as it is removed
    CRangedCombatRejectVolume *m_pvolumeRecorded = nullptr;
    CBasic *m_pthunk = nullptr; // counted
    int32_t m_tickLastConvo = -14400;
};

extern SRangedRejectMonitor g_rangedrejectmonitor;
