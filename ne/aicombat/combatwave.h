#pragma once

#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

// The kind of a combat wave. Kinds do not follow the wave classes' ids.
enum WAVEK : int32_t
{
    WAVEK_MeleeAttack = 0,
    WAVEK_MeleeTagTeamAttack = 1,
    WAVEK_ArrowAttack = 2,
    WAVEK_GrenadeAttack = 3,
    WAVEK_DaggerAttack = 4,
    WAVEK_Retreat = 5,
    WAVEK_ShamanApproach = 6,
    WAVEK_StandOff = 7,
    WAVEK_StareDown = 8,
    WAVEK_Spooked = 9,
    WAVEK_Execute = 10,
    WAVEK_MountedChargeAttack = 11,
    WAVEK_DefeatedTarget = 12,
    WAVEK_Planning = 13,
    WAVEK_NPC = 14,
    WAVEK_FailAlarm = 15,
    WAVEK_Collapsed = 16,
    WAVEK_DogAttack = 17,
    WAVEK_DuelFailure = 18,
};

// One step of a combat encounter's plan. Counted; every wave class takes its
// instances from the one "CCombatWave" slot heap, whose slot fits the largest
// wave. Main thread.
class CCombatWave : public CBasic
{
public:
    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;
    // The first operation a wave adds: its kind.
    virtual WAVEK Wavek() const = 0;

    // Null when the heap cannot give a slot of that size.
    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;
};

// A wave whose kind is fixed by its class.
template <int32_t cid, WAVEK wavek, class Base = CCombatWave> class CFixedKindWave : public Base
{
public:
    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override { return cid; }
    WAVEK Wavek() const override { return wavek; }
};

class CMeleeAttackWave : public CFixedKindWave<585, WAVEK_MeleeAttack>
{
};
class CMeleeTagTeamAttackWave : public CFixedKindWave<586, WAVEK_MeleeTagTeamAttack, CMeleeAttackWave>
{
};
class CDogAttackWave : public CFixedKindWave<587, WAVEK_DogAttack, CMeleeAttackWave>
{
};
class CMountedChargeAttackWave : public CFixedKindWave<588, WAVEK_MountedChargeAttack>
{
};

// The ranged waves hold their kind; the combat code that builds one sets it.
class CRangedAttackWave : public CCombatWave
{
public:
    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;
    WAVEK Wavek() const override { return m_wavek; }

    WAVEK m_wavek = WAVEK_MeleeAttack; // cleared by construction
};

template <int32_t cid> class CRangedKindWave : public CRangedAttackWave
{
public:
    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override { return cid; }
};

class CArrowAttackWave : public CRangedKindWave<590>
{
};
class CGrenadeAttackWave : public CRangedKindWave<591>
{
};
class CDaggerAttackWave : public CRangedKindWave<592>
{
};
class CRetreatWave : public CFixedKindWave<593, WAVEK_Retreat>
{
};
class CShamanApproachWave : public CFixedKindWave<594, WAVEK_ShamanApproach>
{
};
class CStandOffWave : public CFixedKindWave<595, WAVEK_StandOff>
{
};
class CStareDownWave : public CFixedKindWave<596, WAVEK_StareDown>
{
};
class CSpookedWave : public CFixedKindWave<597, WAVEK_Spooked>
{
};
class CExecuteWave : public CFixedKindWave<598, WAVEK_Execute>
{
};
class CDefeatedTargetWave : public CFixedKindWave<599, WAVEK_DefeatedTarget>
{
};
class CDuelFailureWave : public CFixedKindWave<600, WAVEK_DuelFailure>
{
};
class CPlanningWave : public CFixedKindWave<601, WAVEK_Planning>
{
};
class CNpcWave : public CFixedKindWave<602, WAVEK_NPC>
{
};
class CFailAlarmWave : public CFixedKindWave<603, WAVEK_FailAlarm>
{
};
class CCollapsedWave : public CFixedKindWave<604, WAVEK_Collapsed>
{
};

// The record of a wave class (an id of 584..604).
const SClassRecord *PClassRecordOfWave(int32_t cid);

template <int32_t cid, WAVEK wavek, class Base>
const SClassRecord *CFixedKindWave<cid, wavek, Base>::PDescriptor() const
{
    return PClassRecordOfWave(cid);
}

template <int32_t cid> const SClassRecord *CRangedKindWave<cid>::PDescriptor() const
{
    return PClassRecordOfWave(cid);
}
