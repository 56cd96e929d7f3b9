#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CSo;
struct SVec4;

constexpr int32_t kcidJointThunk = 523;

// A script's handle on one joint of a solid object: the object (weakly held), the joint's
// name and its bone. Counted; main thread.
class CJointThunk final : public CBasic
{
public:
    CJointThunk(CSo *pso, uint64_t hashName, int32_t iBone);
    ~CJointThunk() override;
    QM_CLASS_IDENTITY(kcidJointThunk)

    // "PARENT": a new handle on the parent bone (the caller takes its first reference), null
    // for a root bone or without the object.
    CJointThunk *PParent() const;
    // "pos", "X_AXIS", "Y_AXIS", "Z_AXIS": the rows of the bone's palette entry; without the
    // object the origin and the unit axes.
    SVec4 GetPos() const;
    SVec4 GetXAxis() const;
    SVec4 GetYAxis() const;
    SVec4 GetZAxis() const;

    CSo *m_pso = nullptr; // weak; null once the object is gone
    uint64_t m_hashName;
    int32_t m_iBone;
};
