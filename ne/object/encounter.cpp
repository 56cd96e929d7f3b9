#include "ne/object/encounter.h"

#include "ne/reflect/classfactory.h"

QM_DEFINE_OBJECT_FACTORY(CEncounter)
