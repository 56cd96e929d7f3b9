#include "ne/file/pack.h"

CPack *g_ppackWorld = nullptr;
