#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CJoy;

constexpr int32_t kcidNoseThunk = 649;

// Nose kinds (NOSETK).
enum : int32_t
{
    knosetkNone = -1,
    knosetkPlayerDriven = 0,
    knosetkScriptDriven = 1,
};

// A small sphere that the hero's camera frames instead of the hero while it exists: flown by
// the player or placed by a script. Every live nose is listed in creation order. Counted; main
// thread.
class CNoseThunk final : public CBasic
{
public:
    static constexpr float s_dxRadius = 30.0f;

    explicit CNoseThunk(int32_t nosetk);
    ~CNoseThunk() override;
    QM_CLASS_IDENTITY(kcidNoseThunk)

    // Switches the nose to another kind; nothing when it is unchanged.
    void KindSet(int32_t nosetk);

    // The live noses, oldest first.
    static const CAry<CNoseThunk *> &AryLive();

    int32_t m_nosetk = knosetkNone;
    CJoy *m_pjoy = nullptr; // counted, while player-driven
    SVec4 m_posLimitStart = {};
    SVec4 m_posLimitEnd = {};
    float m_dxLimit = 0.0f;
    uint8_t m_fLimitsSet = 0;
    SVec4 m_pos = {};
    SVec4 m_vel = {};
    int32_t m_idisturbance = -1; // the ocean's water disturbance, -1 none
};
