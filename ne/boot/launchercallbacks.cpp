#include "ne/boot/launchercallbacks.h"

#include "extern/qvapp/Src/qvlauncher.h"
#include "extern/qvapp/Src/qvlocalization.h"

#include <string>

namespace {

constexpr int kTextFlag = 1;

struct SLauncherButton
{
    int32_t id;
    const char *pszTextKey;
};

constexpr int32_t kIdPlay = 0;
constexpr int32_t kIdOptions = 1;
constexpr int32_t kIdQuit = 2;

constexpr SLauncherButton kaButton[] = {
    {kIdPlay, "launcher_play"},
    {kIdOptions, "launcher_options"},
    {kIdQuit, "launcher_quit"},
};

CLauncherCallbacks s_launcherCallbacks;

} // namespace

void CLauncherCallbacks::SetLauncherTexts(qv::IQvLauncher *plauncher)
{
    if (!plauncher)
        return;
    for (const SLauncherButton &button : kaButton) {
        const std::u16string text = qv::LocalizedTextW(button.pszTextKey, kTextFlag);
        plauncher->AddButton(button.id, text.c_str());
    }
}

void CLauncherCallbacks::OnLauncherChoice(int32_t id, qv::IQvLauncher *plauncher)
{
    if (!plauncher)
        return;
    switch (id) {
    case kIdPlay:
        plauncher->SetState(qv::kLauncherStateContinue);
        break;
    case kIdOptions:
        plauncher->ShowOptions();
        break;
    case kIdQuit:
        plauncher->SetState(qv::kLauncherStateQuit);
        break;
    default:
        break;
    }
}

CLauncherCallbacks *PLauncherCallbacks()
{
    return &s_launcherCallbacks;
}
