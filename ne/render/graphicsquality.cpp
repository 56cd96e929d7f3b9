#include "ne/render/graphicsquality.h"

CGraphicsQuality g_graphicsquality;
