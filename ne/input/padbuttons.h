#pragma once

#include "ne/core/bitset128.h"

#include <cstdint>

// The button half of a pad slot: down, pressed and released masks over the physical buttons
// with the time stamps of every edge, the trigger hysteresis, and the press and release
// queries the controller objects answer from them. Main thread only.

constexpr int kcPadFbtn = 119; // fbtn 0..118; bits 119..127 are never set

enum btntimek : int32_t
{
    BTNTIMEK_Press = 0,           // game clock
    BTNTIMEK_Release = 1,         // game clock
    BTNTIMEK_PressUnscaled = 2,   // unscaled clock
    BTNTIMEK_ReleaseUnscaled = 3, // unscaled clock
    BTNTIMEK_FirstPress = 4,      // game clock: the first press of a quick series
    BTNTIMEK_Max = 5,
};

struct SPadButtons
{
    SBitSet128 grfDown;
    SBitSet128 grfDownPrev;
    SBitSet128 grfPressed;
    SBitSet128 grfReleased;
    SBitSet128 grfBlocked;
    int32_t aatick[kcPadFbtn][BTNTIMEK_Max];

    // All masks clear, every time stamp "never".
    void Reset();
    // Starts a frame's read: previous down = down, down cleared for the new read.
    void BeginRead();
    // After the read set down: stamps and flags the edges, then drops blocked buttons.
    void ApplyEdges(int32_t tickGame, int32_t tickUnscaled);

    // Pressed bit set and pressed at most dtWindow seconds ago (unscaled); fClear takes the bit
    // when the answer is true.
    bool FPressedWithin(int32_t fbtn, float dtWindow, int32_t tickUnscaled, bool fClear);
    bool FReleasedWithin(int32_t fbtn, float dtWindow, int32_t tickUnscaled, bool fClear);
    void ClearPressed(int32_t fbtn);
    void ClearReleased(int32_t fbtn);
};

// The trigger hysteresis: whether an analog trigger counts as down this frame, from its value,
// its previous value, whether it was down and the unscaled frame time.
bool FTriggerDown(float u, float uPrev, bool fWasDown, float dtFrame);
