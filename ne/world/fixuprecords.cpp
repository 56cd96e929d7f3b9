#include "ne/world/fixuprecords.h"

CFixupRecordRegistry g_fixuprecordregistry;
