#pragma once

#include "ne/object/lo.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

#include <cstdint>

constexpr int32_t kcidSequence = 430;

// A scripted sequence of commands placed in the world. So far only its place in the class tree:
// the commands and their runner land with the sequence player. Main thread.
class CSequence : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidSequence)
    bool FWeakRefs() const override { return true; }
};
