#pragma once

#include "ne/damage/blackboard.h"

#include <cstdint>

class CDamageResult;
class CSo;
class CSpliceList;

// The blackboard whose subject is one damage result: a barker tests its damage rule on it.
// Its variables are getters over the result, with the meanings of the result's script
// properties of the same names; with no result they read zero. Holds one reference to the
// result. Main thread.
class CDamageResultBlackboard final : public CBlackboard
{
public:
    explicit CDamageResultBlackboard(CBasic *pOwner = nullptr, CDamageResult *presult = nullptr);
    ~CDamageResultBlackboard() override;
    QM_CLASS_IDENTITY(kcidDamageResultBlackboard)

    CSo *PTargetObject() const;
    CSo *PSourceOwner() const;
    // New script lists holding copies of the result's tags or of its description's damage
    // tags; null when the list heap is spent.
    CSpliceList *PResultTags() const;
    CSpliceList *PDamageTags() const;
    // The signed changes (negative is damage) and the amounts each side of zero.
    float AdjustHitPoints() const;
    float DamageHitPoints() const;
    float HealHitPoints() const;
    float AdjustBlockPoints() const;
    float DamageBlockPoints() const;
    float HealBlockPoints() const;
    bool FIsLinkedReaction() const { return FFlag(25); }
    bool FIsRevive() const { return FFlag(26); }
    bool FHasImpact() const { return FFlag(24); }
    bool FHasFlinch() const { return FFlag(11); }
    bool FHasStumble() const { return FFlag(12); }
    bool FHasThrow() const { return FFlag(13); }
    bool FHasImmobilize() const { return FFlag(15); }
    bool FHasHitch() const { return FFlag(27); }

    CDamageResult *m_pResult = nullptr; // counted

private:
    bool FFlag(int ibit) const;
};
