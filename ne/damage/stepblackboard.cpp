#include "ne/damage/stepblackboard.h"

#include "ne/object/so.h"
#include "ne/script/splicelist.h"

#include <cfloat>
#include <initializer_list>

extern const uint32_t g_cbCStepBlackboard = sizeof(CStepBlackboard);

namespace {

CSpliceList *PListOfEnums(const std::vector<int32_t> &a)
{
    return PSpliceListNew(int(a.size()), a.data(), kVarkEnum, CSpliceList::kModeOwned);
}

} // namespace

CStepBlackboard::CStepBlackboard(CBasic *pStep) : CBlackboard(pStep), m_distClosestRemoteHero(FLT_MAX)
{
}

CStepBlackboard::~CStepBlackboard()
{
    for (CBasic **ppFact : {&m_pClaimedHorse, &m_pClaimedRider, &m_pCombatThreat, &m_pDrivenCart, &m_pFocusXo,
                            &m_pLastHostileDamageStep, &m_pMountedHorse, &m_pMountedRider, &m_pNoiseXo,
                            &m_pStalkFailFleeTarget, &m_pTargetHero, &m_pTargetStep, &m_pWitnessAssassinationStep})
        DropObjectRef(ppFact);
}


float CStepBlackboard::DistanceToRangedThreatNoisePos() const
{
    if (m_tickRangedThreat == ktickBlackboardNever || !m_pOwner || !FClassIdIsA(m_pOwner->ClassId(), kcidXo))
        return FLT_MAX;
    const SVec4 pos = static_cast<const CXo *>(m_pOwner)->GetPosWorld();
    return Length(m_posRangedThreatNoise - pos);
}

CSpliceList *CStepBlackboard::PGadgetsAvailable() const { return PListOfEnums(m_agadgetkAvailable); }
CSpliceList *CStepBlackboard::PGadgetsEquipped() const { return PListOfEnums(m_agadgetkEquipped); }
CSpliceList *CStepBlackboard::PTargetGadgetsAvailable() const { return PListOfEnums(m_agadgetkTargetAvailable); }
CSpliceList *CStepBlackboard::PTargetGadgetsEquipped() const { return PListOfEnums(m_agadgetkTargetEquipped); }
CSpliceList *CStepBlackboard::PGearEquipped() const { return PListOfEnums(m_agearkEquipped); }
CSpliceList *CStepBlackboard::PTraitList() const { return PListOfEnums(m_atrait); }

CSpliceList *CStepBlackboard::PLastHostileDamageTags() const
{
    return PSpliceListNew(int(m_ahashLastHostileDamageTag.size()), m_ahashLastHostileDamageTag.data(), kVarkOid,
                          CSpliceList::kModeOwned);
}
