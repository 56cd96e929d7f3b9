#pragma once

#include <cstdint>

namespace qv {
class IQvLauncher;
}

// The engine's side of the platform's launcher: the launcher's buttons and what each does.
// A static object without state; main thread.
class CLauncherCallbacks
{
public:
    virtual ~CLauncherCallbacks() = default;
    // Adds the play, options and quit buttons with their game texts.
    virtual void SetLauncherTexts(qv::IQvLauncher *plauncher);
    // Button 0 plays, 1 opens the options, 2 quits; other ids do nothing.
    virtual void OnLauncherChoice(int32_t id, qv::IQvLauncher *plauncher);
};

CLauncherCallbacks *PLauncherCallbacks();
