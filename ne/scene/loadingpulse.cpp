#include "ne/scene/loadingpulse.h"

CLoadingPulse g_loadingpulse;
