#pragma once

#include <cstdint>

// The story's one lock for things that play behind a faded screen: so far its letterbox hold
// (the world's UI lock, which shows the cinematic bars) and its plain hold (a flag the hero's
// update reads). Each kind is counted; the first holder applies it and the last release only
// marks the release. One global instance; main thread only.
class CStoryFadeLock
{
public:
    // Takes a letterbox hold; the first pushes the world's UI lock with transition 1 while the
    // screen is fully faded, else 0.
    void AcquireValueHold();
    // Drops one letterbox hold; the last keeps the transition index and marks the release.
    void ReleaseValueHold(int32_t index);
    void AcquirePlainHold();
    void ReleasePlainHold();
    // World unload: every kind is dropped at once, popping the UI lock the letterbox holds.
    void Reset();

    int32_t m_iLetterboxTransition = 0;
    float m_dtFadeIn = 0.0f; // seconds
    uint8_t m_cLetterbox = 0;
    uint8_t m_cFade = 0;
    uint8_t m_cPlain = 0;
    bool m_fLetterboxApplied = false;
    bool m_fFadeApplied = false;
    bool m_fPlainApplied = false;
    bool m_fReleasePending = false;
};

extern CStoryFadeLock g_storyfadelock;
