#pragma once

#include <cstdint>

class CPackTicket;
class CSpliceWaitable;

// Changes the spoken language while playing, without a warp: releases the old language's audio
// pack, re-mounts the localised streamed sound archive, loads the new language's pack and then
// completes the script's waitable. One global record beside the world object; the frame
// advances it. Main thread.
class CAudioLanguageSwitch
{
public:
    static constexpr int32_t kstateIdle = 0;
    static constexpr int32_t kstateReleasing = 1;
    static constexpr int32_t kstateLoading = 2;

    CAudioLanguageSwitch() = default;
    CAudioLanguageSwitch(const CAudioLanguageSwitch &) = delete;
    CAudioLanguageSwitch &operator=(const CAudioLanguageSwitch &) = delete;
    ~CAudioLanguageSwitch();

    // False while a switch runs and when the language pair does not change (the waitable is then
    // not taken over); else takes the waitable (owned) and starts.
    bool Start(CSpliceWaitable *pwaitable, int32_t languageAudio);
    void EnterState(int32_t state);
    // Once a frame, after the world's frame begins.
    void Update();

    int32_t m_state = kstateIdle;
    CPackTicket *m_pticket = nullptr; // counted
    int32_t m_languageAudioOld = -1;
    CSpliceWaitable *m_pwaitable = nullptr; // owned
};

extern CAudioLanguageSwitch g_audiolangswitch;
