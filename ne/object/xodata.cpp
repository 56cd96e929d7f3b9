#include "ne/object/xodata.h"

#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SXoData, kcidXoData)

QM_DEFINE_DATA_FACTORY(SXoSolveData, kcidXoSolveData)
