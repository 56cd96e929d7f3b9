#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/signallistener.h"

#include <cstdint>

class CSound;

constexpr int32_t kcidMusicOwner = 616;
constexpr int32_t kSignalHeroMissionFailed = 43; // the mission failed for the hero it names

// The owner of the music loop: one object for the whole process. The music update keeps the loop
// playing on it, and scripts post music triggers on its loop and stop it. Main thread.
class CMusicOwner final : public CBasic, public CSignalListener
{
public:
    CMusicOwner() { refcount = 1; } // never freed by a release
    ~CMusicOwner() override;
    QM_CLASS_IDENTITY(kcidMusicOwner)

    // Listens for the local hero's mission failure; once, at the sound layer's start-up.
    void Start();
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override;

    // Fades the loop out at once, lets it go and clears the loop-could-not-start flag.
    void StopMusicLoop();

    CSound *m_psoundLoop = nullptr; // counted; null while no loop plays
    uint8_t m_fLoopFailed = 0;      // the loop could not start
    uint8_t m_fFailed = 0;          // the mission failed
    uint8_t m_fWarpSound = 0;       // the warp posted its sound
};

extern CMusicOwner g_musicowner;
