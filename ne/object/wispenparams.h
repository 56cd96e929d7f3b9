#pragma once

#include "ne/math/vec.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CSo;

constexpr int32_t kcidWispenParams = 650;

// One wispen effect a script or gameplay applies to a solid object: its colour, strength and
// renderer values, the mesh it applies to and its priority. Applied records sit in their
// owner's wispen list; a record destroyed while applied is retracted first. Counted; main
// thread.
class CWispenParams final : public CBasic
{
public:
    CWispenParams() { Reset(); }
    ~CWispenParams() override;
    QM_CLASS_IDENTITY(kcidWispenParams)

    // Back to the defaults; the owner and the links stay.
    void Reset();
    bool FApplied() const { return m_psoOwner != nullptr; }

    CSo *m_psoOwner = nullptr;
    SVec4 m_color;
    float m_gStrength; // a glob takes the wispen pass only at 0.0001 or more in magnitude
    float m_gInternal0;
    float m_gA; // handed to the effect object
    float m_gB;
    float m_agFurther[4];
    float m_gInternal1;
    uint8_t m_fGlobEnable;
    uint8_t m_bInternal;
    uint8_t m_fEffectEnable; // the record drives the effect object
    int32_t m_nInternal;
    int32_t m_nPriority;
    uint64_t m_keyGlob; // -1: every glob
    CWispenParams *m_pwispenNext = nullptr;
    CWispenParams *m_pwispenPrev = nullptr;
};
