#pragma once

#include <cstdint>

namespace wnd {
struct SWnd;
}

// The launcher service (service slot 26): the small window shown before the game with its list
// of buttons, a check box for showing it at the next start and the version text. It is driven
// by mouse, keyboard and pad, opens the options dialog and ends with continue or quit. Main
// thread only, before the game window exists.
namespace qv {

struct SQvGraphicsConfig;
class IQvResourceLoader;
class IQvLauncher;

// Launcher states: 0 before the first run, 1 while running, 2 continue, 3 quit.
constexpr int32_t kLauncherStateIdle = 0;
constexpr int32_t kLauncherStateRunning = 1;
constexpr int32_t kLauncherStateContinue = 2;
constexpr int32_t kLauncherStateQuit = 3;

constexpr int32_t kcLauncherItem = 14;
constexpr int32_t kcLauncherFont = 2;

// The engine's side: fills the list and reacts to an activated button.
class IQvLauncherGame
{
public:
    virtual ~IQvLauncherGame() = default;
    virtual void SetLauncherTexts(IQvLauncher *plauncher) = 0;
    virtual void OnLauncherChoice(int32_t id, IQvLauncher *plauncher) = 0;
};

class IQvLauncher
{
public:
    virtual ~IQvLauncher() = default;
    // Not owned.
    virtual void SetGameInterface(IQvLauncherGame *pgame) = 0;
    // The launcher window; null when none is open.
    virtual wnd::SWnd *PWindowHandle() = 0;
    // Edits *pconfig through the options; the check box flips *pfLauncherEnabled. The state it
    // ended in: continue, quit, or 1 without a game interface.
    virtual int32_t RunLauncher(SQvGraphicsConfig *pconfig, uint8_t *pfLauncherEnabled) = 0;
    // Font 0 is the buttons', font 1 the small texts'. Others are ignored.
    virtual void SetFontFace(int32_t font, const char16_t *pwszFace) = 0;
    virtual void SetFontStyle(int32_t font, int32_t pointSize, int32_t shadowX, int32_t shadowY) = 0;
    // Appends a button with this id and (UTF-16) text to the list; ignored once the list is full.
    virtual void AddButton(int32_t id, const char16_t *pwszText) = 0;
    virtual void AddSpacer(int32_t height) = 0;
    virtual bool OpenDocument(const char16_t *pwszPath) = 0;
    // Opens the configuration dialog; true when its confirmed result was saved.
    virtual bool ShowOptions() = 0;
    virtual void SetState(int32_t state) = 0;
    // The list's origin in 96-DPI units; a negative y anchors the list to the bottom.
    virtual void GetTextOrigin(int32_t *px, int32_t *py) = 0;
    virtual void SetTextOrigin(int32_t x, int32_t y) = 0;
};

IQvLauncher *NewLauncher(IQvResourceLoader *ploader);

} // namespace qv
