#include "ne/render/maincameraview.h"

SMainCameraView g_maincameraview;
