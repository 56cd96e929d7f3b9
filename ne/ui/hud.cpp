#include "ne/ui/hud.h"

CHud g_hud;
