#pragma once

#include "ne/core/ptrset.h"

#include <cstdint>
#include <memory>

class CCm;
class CLo;
class CRigPose;

// Photo-mode states.
constexpr int32_t kPhotoModeOff = -1;
constexpr int32_t kPhotoModeRequested = 0;
constexpr int32_t kPhotoModeActive = 1;
constexpr int32_t kPhotoModeLeaving = 2;

// Engine signal announcing photo mode (argument 1 on entry, 0 on exit).
constexpr int32_t kSignalPhotoModeChanged = 180;
// Time-scale factors: 25 stops the game clock while photo mode is active, 24 as well unless
// time keeps running.
constexpr int kFactorPhotoMode = 25;
constexpr int kFactorPhotoModeTime = 24;
constexpr int kSoundModePhoto = 2;

// The one photo-mode object of the process, reached through PPhotoMode: whether photo mode is off,
// requested, active or being left. Entering suspends the camera mode that drives the current view
// (unless it is the hero's own), stops the game clock, enters the "Menu" layer and the photo
// sound mode; leaving undoes it. Main thread only, no lock.
class CPhotoMode final : public IPtrSetWatcher
{
public:
    CPhotoMode();
    ~CPhotoMode();

    // Last camera call of the frame: turns a pending request into the active state or back off.
    void Update();
    void Request(bool fOn);
    // The only writer of the state.
    void SetState(int32_t state);
    void SetEnabledOption(bool fOn);
    bool FOptionEnabled() const;
    void SetKeepTimeRunning(bool fKeep, void *pvArg);
    void SetFocus(CLo *plo);
    // The focus object died: photo mode ends at once.
    void OnFocusLost();
    void OnTargetGone(void *pvTarget) override;
    void StorePose(int32_t tick, float dt, const CRigPose &pose);
    void GetPose(int32_t *ptick, float *pdt, const CRigPose **pppose) const;
    // Whether photo mode may be entered now.
    static bool FCanEnter();
    bool FIsActive() const { return m_state == kPhotoModeActive; }

    CLo *m_ploFocus = nullptr;        // watched
    CBasic *m_pcmSuspended = nullptr; // tracked
    int32_t m_state = kPhotoModeOff;
    int32_t m_tickState = -14400; // game clock
    int32_t m_tickPose = -14400;
    float m_dtPose = 0.0f;
    std::unique_ptr<CRigPose> m_ppose; // exists exactly while the state is 0 or 1
    bool m_fKeepTimeRunning = true;
};

CPhotoMode *PPhotoMode();
