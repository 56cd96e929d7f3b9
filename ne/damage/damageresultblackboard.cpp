#include "ne/damage/damageresultblackboard.h"

#include "ne/damage/damageinfo.h"
#include "ne/object/so.h"
#include "ne/script/splicelist.h"

#include <algorithm>
#include <vector>

extern const uint32_t g_cbCDamageResultBlackboard = sizeof(CDamageResultBlackboard);

namespace {

CSo *PSoOf(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidSo) ? static_cast<CSo *>(plo) : nullptr;
}

CSpliceList *PListOfOids(const std::vector<uint64_t> &a)
{
    return PSpliceListNew(int(a.size()), a.data(), kVarkOid, CSpliceList::kModeOwned);
}

} // namespace

CDamageResultBlackboard::CDamageResultBlackboard(CBasic *pOwner, CDamageResult *presult)
    : CBlackboard(pOwner), m_pResult(presult)
{
    if (m_pResult)
        m_pResult->AddRef();
}

CDamageResultBlackboard::~CDamageResultBlackboard()
{
    if (m_pResult)
        m_pResult->Release();
}

bool CDamageResultBlackboard::FFlag(int ibit) const
{
    return m_pResult && (m_pResult->grf & (1u << ibit)) != 0;
}

CSo *CDamageResultBlackboard::PTargetObject() const
{
    return m_pResult ? PSoOf(m_pResult->PVictim()) : nullptr;
}

CSo *CDamageResultBlackboard::PSourceOwner() const
{
    return m_pResult ? PSoOf(m_pResult->PInstigator()) : nullptr;
}

CSpliceList *CDamageResultBlackboard::PResultTags() const
{
    return PListOfOids(m_pResult ? m_pResult->ahashTag : std::vector<uint64_t>{});
}

CSpliceList *CDamageResultBlackboard::PDamageTags() const
{
    return PListOfOids(m_pResult ? m_pResult->info.ahashTag : std::vector<uint64_t>{});
}

// The result keeps the amounts of damage dealt after adjustment; a heal is a negative amount.
float CDamageResultBlackboard::AdjustHitPoints() const
{
    return m_pResult ? -m_pResult->flHealthDamage : 0.0f;
}

float CDamageResultBlackboard::DamageHitPoints() const
{
    return std::max(0.0f, -AdjustHitPoints());
}

float CDamageResultBlackboard::HealHitPoints() const
{
    return std::max(0.0f, AdjustHitPoints());
}

float CDamageResultBlackboard::AdjustBlockPoints() const
{
    return m_pResult ? -m_pResult->flBlockDamage : 0.0f;
}

float CDamageResultBlackboard::DamageBlockPoints() const
{
    return std::max(0.0f, -AdjustBlockPoints());
}

float CDamageResultBlackboard::HealBlockPoints() const
{
    return std::max(0.0f, AdjustBlockPoints());
}
