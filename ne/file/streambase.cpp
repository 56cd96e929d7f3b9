#include "ne/file/streambase.h"

CStreamBase g_streambase(kStreamModeStatic);
