#pragma once

#include "ne/core/ary.h"
#include "ne/environ/particlesystemdata.h"
#include "ne/math/vec.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/render/constblock.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

class CParticleSystemNew;
class CParticleSystemInstance;

constexpr int32_t kcidParticleSystemInstance = 652;

// The running state of one particle effect: made for a system object from its definition,
// listed in the definition's instances, weakly referenced by its system and able to outlive it
// (detached, it plays out alone). Deleted when it has played out, when killed and when its
// definition unlinks. Records from the pool "CParticleSystemInstance". Main thread.
class CParticleSystemInstance : public CBasic
{
public:
    static constexpr int32_t s_tickNever = -14400;
    static constexpr uint32_t s_cbSystemConstants = 592; // then the variable area

    // Its entry in the definition's instance list, leading back to it.
    struct SLink : SParticleDefLink
    {
        CParticleSystemInstance *pinst = nullptr;
    };

    CParticleSystemInstance(CParticleSystemNew *powner, SParticleSystemNewData *pdef);
    // Leaves the definition's list and lets its owner know it is gone.
    ~CParticleSystemInstance() override;
    QM_CLASS_IDENTITY(kcidParticleSystemInstance)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    // Deletes every instance the definition still lists, head first.
    static void DeleteAllOf(SParticleSystemNewData *pdef);

    // Keeps the owner's position, count ratio and sort depth, then lets the owner go.
    void DetachFromOwner();
    CParticleSystemNew *POwner() const { return m_powner; }
    SParticleSystemNewData *PDefinition() const { return m_pdef; }
    // The variable area behind the system constants; null when the block has no memory.
    uint8_t *PbVariables() const;

    CParticleSystemNew *m_powner; // null once detached
    SParticleSystemNewData *m_pdef;
    SLink m_link;
    uint8_t m_fRangeManaged = 1; // 0 when an emitter is drawn with render kind 4 or 8
    uint8_t m_fStateFlag = 0;
    uint8_t m_fFinishing = 0;
    uint8_t m_fUiDissolve = 0;
    SConstBlock m_constblock; // system constants, then the seeded variable area
    int32_t m_tickStart = s_tickNever;
    int32_t m_tickStop = s_tickNever;
    float m_sFade = 0.0f;
    int32_t m_iOceanSlot = -1;
    int32_t m_iShortList = -1;
    SVec4 m_posDetached = {};
    float m_flCountRatioDetached = 1.0f;
    float m_zSortDetached;
};

// The record must fit its pool's 320-byte slots.
static_assert(sizeof(CParticleSystemInstance) <= 320);
