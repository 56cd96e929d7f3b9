#include "ne/profile/profiledata.h"

#include "ne/coop/coopmode.h"
#include "ne/profile/gearmgr.h"
#include "ne/script/basic.h"

#include <algorithm>
#include <cstring>

namespace {

template <class T> void CopyAry(CAry<T> *pdst, const CAry<T> &src)
{
    if (pdst == &src || (pdst->m_pv == src.m_pv && pdst->m_pv))
        return;
    pdst->CopyFrom(src.begin(), src.end());
}

template <class T, size_t N, class U> void Fill(T (&a)[N], U value)
{
    std::fill(a, a + N, T(value));
}

} // namespace

int32_t LookupMapInt(const CHashMap &map, uint64_t key, int32_t nMissing)
{
    const uint64_t *pvalue = map.PFind(FoldKey64(key), key);
    return pvalue ? int32_t(uint32_t(*pvalue)) : nMissing;
}

void UpsertMap(CHashMap *pmap, uint64_t key, uint64_t value)
{
    const uint32_t hash = FoldKey64(key);
    if (uint64_t *pvalue = pmap->PFind(hash, key))
        *pvalue = value;
    else
        pmap->Insert(hash, key, value);
}

bool FSetContains(const CHashMap &set, uint64_t key)
{
    return set.PFind(FoldKey64(key), key) != nullptr;
}

void SetAdd(CHashMap *pset, uint64_t key)
{
    UpsertMap(pset, key, 0);
}

// SPersistentVar, SObjectBits

SPersistentVar &SPersistentVar::operator=(const SPersistentVar &src)
{
    m_kind = src.m_kind;
    m_value = src.m_value;
    CopyAry(&m_afFlag, src.m_afFlag);
    m_fFlag = src.m_fFlag;
    return *this;
}

SObjectBits &SObjectBits::operator=(const SObjectBits &src)
{
    CopyAry(&m_aidSub, src.m_aidSub);
    CopyAry(&m_aqwBits, src.m_aqwBits);
    m_cBit = src.m_cBit;
    return *this;
}

void SObjectBits::Resize(int32_t cBit)
{
    cBit = std::max(cBit, 0);
    const int cWordOld = m_aqwBits.C();
    const int cWord = (cBit + 63) / 64;
    m_aqwBits.Reserve(cWord);
    for (int i = cWordOld; i < cWord; ++i)
        m_aqwBits.Append(0);
    m_aqwBits.m_c = cWord;
    if (cBit % 64 != 0)
        m_aqwBits[cWord - 1] &= (1ull << (cBit % 64)) - 1;
    m_cBit = cBit;
}

// SObjectState

SObjectState::SObjectState(const SObjectState &src) : m_key(src.m_key), m_avalue(src.m_avalue)
{
    SetObject(src.m_pobj);
}

SObjectState::SObjectState(SObjectState &&src) noexcept : m_key(src.m_key), m_avalue(std::move(src.m_avalue))
{
    // The registered slot moves with the record.
    if (src.m_pobj) {
        m_pobj = src.m_pobj;
        m_pobj->referrers.Replace(&src.m_pobj, &m_pobj);
        src.m_pobj = nullptr;
    }
}

SObjectState &SObjectState::operator=(const SObjectState &src)
{
    if (this != &src) {
        SetObject(src.m_pobj);
        m_key = src.m_key;
        m_avalue = src.m_avalue;
    }
    return *this;
}

SObjectState &SObjectState::operator=(SObjectState &&src) noexcept
{
    if (this != &src) {
        SetObject(nullptr);
        if (src.m_pobj) {
            m_pobj = src.m_pobj;
            m_pobj->referrers.Replace(&src.m_pobj, &m_pobj);
            src.m_pobj = nullptr;
        }
        m_key = src.m_key;
        m_avalue = std::move(src.m_avalue);
    }
    return *this;
}

SObjectState::~SObjectState()
{
    SetObject(nullptr);
}

void SObjectState::SetObject(CBasic *pobj)
{
    if (pobj == m_pobj)
        return;
    if (m_pobj)
        m_pobj->referrers.Remove(&m_pobj);
    m_pobj = pobj;
    if (m_pobj)
        m_pobj->referrers.Add(&m_pobj);
}

// SRingPos

void SRingPos::PushFront(const SRingPosEntry &entry)
{
    m_iHead = (m_iHead + kcRingPos - 1) % kcRingPos;
    m_aentry[m_iHead] = entry;
    m_c = std::min(m_c + 1, kcRingPos);
}

// SSaveSlot

SSaveSlot &SSaveSlot::operator=(const SSaveSlot &src)
{
    if (this == &src)
        return *this;
    m_bKind = src.m_bKind;
    m_id = src.m_id;
    m_aobjstate = src.m_aobjstate;
    std::memcpy(m_acHupkBonus, src.m_acHupkBonus, sizeof(m_acHupkBonus));
    std::memcpy(m_acHupkSpent, src.m_acHupkSpent, sizeof(m_acHupkSpent));
    std::memcpy(m_acHupkLimit, src.m_acHupkLimit, sizeof(m_acHupkLimit));
    CopyAry(&m_aidA, src.m_aidA);
    m_ablock = src.m_ablock;
    std::memcpy(m_afRegion, src.m_afRegion, sizeof(m_afRegion));
    CopyAry(&m_ashop, src.m_ashop);
    CopyAry(&m_amarker, src.m_amarker);
    m_qwTrackA = src.m_qwTrackA;
    std::memcpy(m_posTrackA, src.m_posTrackA, sizeof(m_posTrackA));
    std::memcpy(m_apathTask, src.m_apathTask, sizeof(m_apathTask));
    m_cpathTask = src.m_cpathTask;
    m_qwTaskB = src.m_qwTaskB;
    m_classid = src.m_classid;
    m_fSlotA = src.m_fSlotA;
    m_fSlotB = src.m_fSlotB;
    m_chlgk = src.m_chlgk;
    m_strLocation = src.m_strLocation;
    m_ringPos = src.m_ringPos;
    std::memcpy(m_axfRespawn, src.m_axfRespawn, sizeof(m_axfRespawn));
    m_iRespawn = src.m_iRespawn;
    m_fRespawn = src.m_fRespawn;
    m_qwTracked = src.m_qwTracked;
    m_track = src.m_track;
    return *this;
}

namespace {

// The lower bound of key in a sorted array of records or ids.
template <class It, class Key> It LowerBound(It itBegin, It itEnd, uint32_t key, Key keyOf)
{
    return std::lower_bound(itBegin, itEnd, key, [&](const auto &elem, uint32_t k) { return keyOf(elem) < k; });
}

} // namespace

SObjectState *SSaveSlot::PObjectState(uint32_t key)
{
    auto it = LowerBound(m_aobjstate.begin(), m_aobjstate.end(), key, [](const SObjectState &s) { return s.m_key; });
    return it != m_aobjstate.end() && it->m_key == key ? &*it : nullptr;
}

SObjectState *SSaveSlot::PObjectStateAdd(uint32_t key)
{
    auto it = LowerBound(m_aobjstate.begin(), m_aobjstate.end(), key, [](const SObjectState &s) { return s.m_key; });
    if (it != m_aobjstate.end() && it->m_key == key)
        return &*it;
    it = m_aobjstate.insert(it, SObjectState());
    it->m_key = key;
    return &*it;
}

bool SSaveSlot::FHasIdA(uint32_t id) const
{
    const uint32_t *p = LowerBound(m_aidA.begin(), m_aidA.end(), id, [](uint32_t n) { return n; });
    return p != m_aidA.end() && *p == id;
}

void SSaveSlot::AddIdA(uint32_t id)
{
    const int i = int(LowerBound(m_aidA.begin(), m_aidA.end(), id, [](uint32_t n) { return n; }) - m_aidA.begin());
    if (i < m_aidA.C() && m_aidA[i] == id)
        return;
    m_aidA.Append(0);
    std::memmove(m_aidA.m_pv + i + 1, m_aidA.m_pv + i, size_t(m_aidA.C() - i - 1) * sizeof(uint32_t));
    m_aidA[i] = id;
}

bool SSaveSlot::FRemoveIdA(uint32_t id)
{
    const int i = int(LowerBound(m_aidA.begin(), m_aidA.end(), id, [](uint32_t n) { return n; }) - m_aidA.begin());
    if (i >= m_aidA.C() || m_aidA[i] != id)
        return false;
    m_aidA.RemoveAt(i);
    return true;
}

// SWorldProgress

SWorldProgress &SWorldProgress::operator=(const SWorldProgress &src)
{
    if (this == &src)
        return *this;
    m_id = src.m_id;
    m_nWord = src.m_nWord;
    CopyAry(&m_aentry, src.m_aentry);
    CopyAry(&m_aqwBits, src.m_aqwBits);
    m_mpii.CopyFrom(src.m_mpii);
    m_mpqqA.CopyFrom(src.m_mpqqA);
    m_mpqqB.CopyFrom(src.m_mpqqB);
    std::memcpy(m_aqwList, src.m_aqwList, sizeof(m_aqwList));
    m_cqwList = src.m_cqwList;
    m_fWorldA = src.m_fWorldA;
    m_fNewGamePlus = src.m_fNewGamePlus;
    m_nUnsaved = src.m_nUnsaved;
    m_bUnsaved = src.m_bUnsaved;
    return *this;
}

void SWorldProgress::Reset()
{
    m_id = 0;
    m_nWord = -1;
    m_aentry.m_c = 0;
    m_aqwBits.m_c = 0;
    m_mpii.Clear();
    m_mpqqA.Clear();
    m_mpqqB.Clear();
    Fill(m_aqwList, uint64_t(0));
    m_cqwList = 0;
    m_fWorldA = 0;
    m_fNewGamePlus = 0;
}

// SLoadout, SHeroGearState

SLoadout::SLoadout()
{
    Fill(m_agearkBySlot, -1);
    Fill(m_aqwBySlot, int64_t(-1));
    // Gear whose definition keeps a value per loadout is listed up front, so a loadout switch
    // always has a value to restore for it.
    for (int32_t geark = 0; geark < kcGeark; ++geark) {
        const SGearData *pgeardata = g_gearmgr.PSlotHead(geark);
        if (pgeardata && (pgeardata->m_grfGear & kgrfGearValuePerLoadout))
            m_agear.Append({geark, -1});
    }
}

SLoadout &SLoadout::operator=(const SLoadout &src)
{
    if (this != &src) {
        std::memcpy(m_agearkBySlot, src.m_agearkBySlot, sizeof(m_agearkBySlot));
        m_nLoadout = src.m_nLoadout;
        std::memcpy(m_aqwBySlot, src.m_aqwBySlot, sizeof(m_aqwBySlot));
        CopyAry(&m_agear, src.m_agear);
    }
    return *this;
}

SHeroGearState::SHeroGearState()
{
    Fill(m_agearkBySlot, -1);
    Fill(m_afGearSlot, uint8_t(1));
    for (int slot = 6; slot <= 9; ++slot) // "ArmorAcc3" .. "ArmorAcc6" start closed
        m_afGearSlot[slot] = 0;
    Fill(m_acikByGear, -1);
    Fill(m_aqwGear, ~0ull);
    Fill(m_aqwProgressB, ~0ull);
}

// SSagewindProgress

SSagewindProgress::SSagewindProgress()
{
    for (auto &af : m_afSkin) {
        af[0] = 0;
        af[1] = 1;
    }
    // The co-op data gives the default skins; without it every cell is empty.
    for (int archetype = 0; archetype < kcSgwArchetype; ++archetype) {
        for (int slot = 0; slot < kcSkinslotk; ++slot) {
            const int32_t sgwskink = g_psgwskinsDefault ? g_psgwskinsDefault->asgwskink[archetype][slot] : -1;
            const bool fSkin = sgwskink >= 0 && sgwskink < kcSgwskink;
            m_asgwskink[archetype][slot] = fSkin ? sgwskink : -1;
            if (fSkin) {
                m_afSkin[sgwskink][0] = 1;
                m_afSkin[sgwskink][1] = 0;
            }
        }
    }
    for (auto &row : m_aidAugEquipped)
        Fill(row, -1);
    Fill(m_aiWeekly, -1);
}

SSagewindProgress &SSagewindProgress::operator=(const SSagewindProgress &src)
{
    if (this == &src)
        return *this;
    m_iSagewindA = src.m_iSagewindA;
    std::memcpy(m_acCurrency, src.m_acCurrency, sizeof(m_acCurrency));
    std::memcpy(m_acAugSlot, src.m_acAugSlot, sizeof(m_acAugSlot));
    m_iSagewindB = src.m_iSagewindB;
    std::memcpy(m_afSagewindA, src.m_afSagewindA, sizeof(m_afSagewindA));
    std::memcpy(m_aiSagewindRows, src.m_aiSagewindRows, sizeof(m_aiSagewindRows));
    std::memcpy(m_aiAugSlotB, src.m_aiAugSlotB, sizeof(m_aiAugSlotB));
    std::memcpy(m_asgwskink, src.m_asgwskink, sizeof(m_asgwskink));
    std::memcpy(m_afSkin, src.m_afSkin, sizeof(m_afSkin));
    m_nSagewindE = src.m_nSagewindE;
    std::memcpy(m_aidAugEquipped, src.m_aidAugEquipped, sizeof(m_aidAugEquipped));
    std::memcpy(m_afPassive, src.m_afPassive, sizeof(m_afPassive));
    CopyAry(&m_aaug, src.m_aaug);
    m_idAugNext = src.m_idAugNext;
    for (int i = 0; i < kcLdk; ++i)
        m_ampBestByLdk[i].CopyFrom(src.m_ampBestByLdk[i]);
    m_qwSagewindA = src.m_qwSagewindA;
    m_qwSagewindB = src.m_qwSagewindB;
    m_iSagewindC = src.m_iSagewindC;
    CopyAry(&m_aqwSagewind, src.m_aqwSagewind);
    m_mpvar = src.m_mpvar;
    m_iSagewindD = src.m_iSagewindD;
    std::memcpy(m_aiWeekly, src.m_aiWeekly, sizeof(m_aiWeekly));
    return *this;
}

// SProfileData

SProfileData::SProfileData() = default;

SProfileData &SProfileData::operator=(const SProfileData &src)
{
    AssignSections(src, PROFILESECTIONK_All);
    return *this;
}

void SProfileData::AssignSections(const SProfileData &src, uint32_t grfSection)
{
    if (this == &src)
        return;
    if (grfSection & PROFILESECTIONK_Options)
        static_cast<SProfileOptions &>(*this) = src;
    if (grfSection & PROFILESECTIONK_Progress) {
        m_aslot = src.m_aslot;
        m_aworld = src.m_aworld;
        std::memcpy(m_aflPlayTimeByGdk, src.m_aflPlayTimeByGdk, sizeof(m_aflPlayTimeByGdk));
        m_fTrackPlayTime = src.m_fTrackPlayTime;
        std::memcpy(m_achLocation, src.m_achLocation, sizeof(m_achLocation));
        std::memcpy(m_aiCounterA, src.m_aiCounterA, sizeof(m_aiCounterA));
        std::memcpy(m_afProfileFlag, src.m_afProfileFlag, sizeof(m_afProfileFlag));
        m_mpCounter.CopyFrom(src.m_mpCounter);
        std::copy(std::begin(src.m_aentry24), std::end(src.m_aentry24), m_aentry24);
        std::memcpy(m_aqwEntryPending, src.m_aqwEntryPending, sizeof(m_aqwEntryPending));
        std::copy(std::begin(src.m_aentryUnsaved), std::end(src.m_aentryUnsaved), m_aentryUnsaved);
        m_mpObjectBits = src.m_mpObjectBits;
        m_qwProgressA = src.m_qwProgressA;
        m_flPlayTime = src.m_flPlayTime;
        m_tSavedTimeOfDay = src.m_tSavedTimeOfDay;
        m_nSavedDay = src.m_nSavedDay;
        m_flProgressB = src.m_flProgressB;
        m_iProgressA = src.m_iProgressA;
        m_bProgressA = src.m_bProgressA;
        m_setidA.CopyFrom(src.m_setidA);
        m_iProgressB = src.m_iProgressB;
        m_fProgressC = src.m_fProgressC;
        m_fProgressD = src.m_fProgressD;
        m_modeStory = src.m_modeStory;
        m_modeSagewind = src.m_modeSagewind;
        m_modeNewGamePlus = src.m_modeNewGamePlus;
    }
    if (grfSection & PROFILESECTIONK_Gear) {
        m_gearStory = src.m_gearStory;
        m_gearSagewind = src.m_gearSagewind;
    }
    if (grfSection & PROFILESECTIONK_Sagewind)
        m_sagewind = src.m_sagewind;
}

SSaveSlot *SProfileData::PSlotFor(uint8_t bKind, uint32_t id)
{
    for (SSaveSlot &slot : m_aslot) {
        if (slot.m_bKind == bKind && slot.m_id == id)
            return &slot;
    }
    return &m_aslot.emplace_back(bKind, id);
}

SWorldProgress *SProfileData::PWorldFor(uint32_t id)
{
    for (SWorldProgress &world : m_aworld) {
        if (world.m_id == id)
            return &world;
    }
    return &m_aworld.emplace_back(id);
}
