#include "ne/gfx/workqueue.h"

CWorkQueue g_workqueueTextureUpload;
