#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CSo;

constexpr int32_t kcidJointThunk = 523;

// A script's handle on one joint of a solid object: the object (weakly held), the joint's
// name and its bone. Counted; main thread.
class CJointThunk final : public CBasic
{
public:
    CJointThunk(CSo *pso, uint64_t hashName, int32_t iBone);
    ~CJointThunk() override;
    QM_CLASS_IDENTITY(kcidJointThunk)

    CSo *m_pso = nullptr; // weak; null once the object is gone
    uint64_t m_hashName;
    int32_t m_iBone;
};
