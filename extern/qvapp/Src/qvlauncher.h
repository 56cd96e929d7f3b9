#pragma once

#include <cstdint>

// The launcher service (service slot 26): the window shown before the game with its list of
// buttons. Only the operations the engine's launcher callbacks use exist so far; the service
// itself is not built, so its slot stays empty. Main thread only.
namespace qv {

// Launcher states that end its window.
constexpr int32_t kLauncherStateContinue = 2;
constexpr int32_t kLauncherStateQuit = 3;

class IQvLauncher
{
public:
    virtual ~IQvLauncher() = default;
    // Appends a button with this id and (UTF-16) text to the list.
    virtual void AddButton(int32_t id, const char16_t *pwszText) = 0;
    // Opens the configuration dialog; true when its confirmed result was saved.
    virtual bool ShowOptions() = 0;
    virtual void SetState(int32_t state) = 0;
};

} // namespace qv
