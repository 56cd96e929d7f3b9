#include "ne/scene/probemgr.h"

CProbeManager g_probemgr;
