#pragma once

#include "ne/core/bitset128.h"

// Button masks over the physical buttons (bit n = fbtn n) that the controller
// code tests against a pad's down, pressed and released masks. Built before
// main and only read afterwards, by the main thread.

// The pad buttons whose use marks the pad as active: fbtn 1 to 18.
extern const SBitSet128 g_fbtnmaskPadActivity;
// Every pad button: fbtn 1 to 23.
extern const SBitSet128 g_fbtnmaskPadButtons;
// The keyboard and mouse game actions that releasing the menu capture
// blocks: fbtn 24 to 83.
extern const SBitSet128 g_fbtnmaskGameKeyboardActions;
