#pragma once

#include "extern/qvapp/Src/qvlauncher.h"

#include <cstdint>

// The engine's side of the platform's launcher: the launcher's buttons and what each does.
// A static object without state; main thread.
class CLauncherCallbacks : public qv::IQvLauncherGame
{
public:
    // Adds the play, options and quit buttons with their game texts.
    void SetLauncherTexts(qv::IQvLauncher *plauncher) override;
    // Button 0 plays, 1 opens the options, 2 quits; other ids do nothing.
    void OnLauncherChoice(int32_t id, qv::IQvLauncher *plauncher) override;
};

CLauncherCallbacks *PLauncherCallbacks();
