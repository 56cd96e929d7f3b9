#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CLo;

constexpr int32_t kcidAttractHeroParams = 580;

// What makes a character attract the hero: the object to attract, whether it is attracting now,
// whether it may walk up to the target, and how often it tries again. The attract-hero behaviour
// reads it; whoever wants the character to attract the hero holds it (counted). Main thread.
class CAttractHeroParams final : public CBasic
{
public:
    explicit CAttractHeroParams(float dtRepeat) : m_dtRepeat(dtRepeat) {}
    ~CAttractHeroParams() override; // drops the target
    QM_CLASS_IDENTITY(kcidAttractHeroParams)

    // Held weakly; null drops it.
    void SetTarget(CLo *plo);

    float m_dtRepeat;               // seconds between attempts; not above 0: no repeat
    CBasic *m_ploTarget = nullptr;  // weak
    uint8_t m_fAttracting = 1;
    uint8_t m_fNoApproach = 0;
};

// The record a roster role or a non-route AI job makes (no repeat), and the one a route job makes
// (a try every 21.5 s). Each comes with one reference, the caller's.
CAttractHeroParams *PAttractHeroParamsNew();
CAttractHeroParams *PAttractHeroParamsNewForRoute();
