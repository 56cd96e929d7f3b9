#include "ne/input/aimassist.h"

SAimAssistTuning g_aimassist;
bool g_afAimAssistReread[kcAimAssistPlayer] = {};
int32_t g_tickPadSpeakerPreviewEnd = -14400;
