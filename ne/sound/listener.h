#pragma once

#include "ne/math/vec.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CXo;

constexpr int32_t kcidListener = 659;

// A placed sound listener: cinematics and scripts put one on an object point so the player
// hears from there instead of from the camera's focus. The one of highest priority (the newest
// of equal ones) wins. Alive, it is in the sound manager's listener list. Counted; main thread.
class CListener final : public CBasic
{
public:
    // Weight 0 keeps the listener at the camera, 1 puts it on the point.
    CListener(CXo *pxo, const SVec4 &pos, float weight, int32_t priority);
    ~CListener() override;
    QM_CLASS_IDENTITY(kcidListener)

    // The object point in world space (the point itself once the object is gone) and the
    // velocity of the object's centre (zero without object).
    SVec4 WorldPoint() const;
    SVec4 CentreVelocity() const;

    CXo *PXo() const;

    CBasic *m_pbasicObject = nullptr; // the object, weak: cleared when it dies
    SVec4 m_pos = {};                 // in the object's space
    float m_weight = 0.0f;
    int32_t m_priority = 0;
    int32_t m_seq = 0; // newer listeners have larger numbers
};
