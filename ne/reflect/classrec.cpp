#include "ne/reflect/classrec.h"

SClassRecord g_aclassrec[kcClassRecord] = {};
