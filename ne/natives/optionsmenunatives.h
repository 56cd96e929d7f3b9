#pragma once

#include <cstdint>

// The script natives of the in-game options screen: open and close the menu, edit options by
// key, and apply, revert or ask for pending display changes. They work on the settings store's
// display record block. Game thread.

// Opens the menu, marks the UI's menu open and pushes the "DisplayGraphics" layer; false without
// the services it needs.
bool OptionsMenuOpenNative();
// Pops the layer, clears the UI's menu-open mark and closes the menu.
void OptionsMenuCloseNative();
void OptionItemStepNative(int32_t key, int32_t delta);
void OptionItemSetNative(int32_t key, float value);
void OptionItemResetNative(int32_t key);
bool OptionsMenuHasPendingNative();
void OptionsMenuApplyNative();
void OptionsMenuRevertNative();
