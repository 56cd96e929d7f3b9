#include "ne/sound/soundmodes.h"

namespace {

int32_t s_acHold[kcSoundMode] = {};
int32_t s_modeActive = 0;

void Reevaluate()
{
    s_modeActive = 0;
    for (int i = kcSoundMode - 1; i > 0; --i) {
        if (s_acHold[i] > 0) {
            s_modeActive = i;
            return;
        }
    }
}

} // namespace

void AcquireSoundMode(int mode)
{
    if (mode < 0 || mode >= kcSoundMode)
        return;
    ++s_acHold[mode];
    Reevaluate();
}

void ReleaseSoundMode(int mode)
{
    if (mode < 0 || mode >= kcSoundMode)
        return;
    if (s_acHold[mode] > 0)
        --s_acHold[mode];
    Reevaluate();
}

int32_t CSoundModeHolds(int mode)
{
    return mode >= 0 && mode < kcSoundMode ? s_acHold[mode] : 0;
}

int32_t ActiveSoundMode()
{
    return s_modeActive;
}
