#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

constexpr int32_t kcidTamskCtx = 693;

// Stands for a profiling scope of the script runtime; it holds nothing. Counted; main thread.
class CTamskCtx final : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidTamskCtx)
};
