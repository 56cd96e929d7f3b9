#pragma once

#include "ne/math/vec.h"

#include <cstdint>
#include <vector>

class CBasic;
class CLo;
class CSo;

// Which optional parts of a description are set.
enum : uint32_t
{
    FDI_Target = 0x1,
    FDI_Owner = 0x2,
    FDI_Source = 0x4,
    FDI_Delegate = 0x8,
    FDI_Impact = 0x10,
    FDI_Throw = 0x20,
    FDI_DamageHitPoints = 0x40,
    FDI_HealHitPoints = 0x80,
    FDI_DamageBlockPoints = 0x400,
    FDI_HealBlockPoints = 0x800,
    FDI_Tags = 0x1000,
};

// The description of a hit, built by the attacking code on its stack and submitted: whom it
// hits with what, where, for how much and with which damage tags. The setters act only while
// the description is in an early enough state (0 open, 1 taken in) and ignore null objects.
// Objects are held weakly. Main thread.
struct SDamageInfo
{
    SDamageInfo() = default;
    SDamageInfo(const SDamageInfo &other) { Assign(other); }
    SDamageInfo &operator=(const SDamageInfo &other);
    ~SDamageInfo() { Release(); }

    // Back to the initial values: open, no attack stamp, nothing set.
    void Init();
    // Drops the references and the tags.
    void Release();
    void Assign(const SDamageInfo &other);

    // The description's tag list holds the tag.
    bool FHasTagAt88(uint64_t hashTag) const;

    void TargetSet(CLo *plo, const void *pvBody);
    void OwnerSet(CLo *plo);
    void SourceSet(CLo *plo, const void *pvBody, uint64_t ability);
    void DelegateSet(CLo *plo, uint64_t ability);
    // 0 makes the result not loggable.
    void LoggableSet(uint8_t fLoggable);
    // Only with a normal of unit length (|length^2 - 1| < 1e-4).
    void ImpactSet(const SVec4 &pos, const SVec4 &vel, const SVec4 &normal);
    void ThrowSet(const SVec4 &vel, const SVec4 &angvel);
    void DamageHitPointsSet(float value);
    void DamageBlockPointsSet(float value);
    // Ignored for an empty list, or when the world's arbiter does not support every tag.
    void TagsSet(const std::vector<uint64_t> &ahash);
    // Hands a copy to the world's damage queue; nothing unless open, or when this attack
    // already hit this target.
    void Submit(bool fImmediate) const;

    CLo *PTarget() const;
    CLo *POwner() const;
    CLo *PSource() const;
    CLo *PDelegate() const;

    std::vector<uint64_t> ahashTag; // the damage tags
    CSo *psoGadget = nullptr;       // the gadget that dealt the hit, or null

    uint32_t m_flags = 0; // FDI_*
    int32_t m_dmgts = -1; // the attack's time stamp, -1 none
    uint32_t m_state = 0;
    const void *m_pBodyTarget = nullptr; // the struck body part, or null
    const void *m_pBodySource = nullptr;
    uint64_t m_abilitySource = ~0ull;
    uint64_t m_abilityDelegate = ~0ull;
    uint8_t m_fLoggable = 1;
    SVec4 m_posImpact = {0, 0, 0, 0};
    SVec4 m_vImpact = {0, 0, 0, 0};
    SVec4 m_normalImpact = {0, 0, 0, 0};
    SVec4 m_vThrow = {0, 0, 0, 0};
    SVec4 m_wThrow = {0, 0, 0, 0};
    float m_damageHitPoints = 0.0f;
    float m_damageBlockPoints = 0.0f;

private:
    CBasic *m_pTarget = nullptr; // weak
    CBasic *m_pOwner = nullptr;  // weak
    CBasic *m_pSource = nullptr; // weak
    CBasic *m_pDelegate = nullptr; // weak
};

// Result flags.
constexpr uint32_t kfDamageResultAdjustHitPoints = 0x1;
constexpr uint32_t kfDamageResultAdjustBlockPoints = 0x40;
constexpr uint32_t kfDamageResultVelocities = 0x2000;
constexpr uint32_t kfDamageResultBreak1 = 0x20000;
constexpr uint32_t kfDamageResultBreak2 = 0x40000;
constexpr uint32_t kfDamageResultBreakToState = 0x80000;
constexpr uint32_t kfDamageResultCrush = 0x100000;
constexpr uint32_t kfDamageResultDestroy = 0x200000;
constexpr uint32_t kgrfDamageResultRemove = kfDamageResultCrush | kfDamageResultDestroy;
constexpr uint32_t kfDamageResultImpact = 0x1000000;
constexpr uint32_t kfDamageResultNotLoggable = 0x20000000;
constexpr uint32_t kfDamageResultSilent = 0x40000000;
// A result holding any other flag has something to apply to its victim.
constexpr uint32_t kgrfDamageResultToApply = ~(kfDamageResultNotLoggable | kfDamageResultSilent);

// A list of break parts a result carries, with its silent byte and (third list) target state.
struct SDamageBreakList
{
    std::vector<int32_t> aiPart;
    uint8_t fSilent = 0;
    uint64_t hashState = ~0ull;
};

// The damage record of a hit: its description, the tags of its result, its source, its two
// damage amounts, and for breaks a key list and three lists of break parts. Results that the
// damage system hands around come from the "CDamageResult" pool and are counted.
class CDamageResult
{
public:
    CDamageResult() = default;
    // An open result for the victim (weakly held), with a new result id.
    explicit CDamageResult(CLo *ploVictim);
    // An open result of the description: its target the victim, its owner the instigator,
    // its source, damage tags, impact and loggable flag.
    explicit CDamageResult(const SDamageInfo &infoFrom);
    ~CDamageResult();
    CDamageResult(const CDamageResult &) = delete;
    CDamageResult &operator=(const CDamageResult &) = delete;

    // A pooled result for the victim holding one reference; null when the pool is spent.
    static CDamageResult *PNew(CLo *ploVictim);
    static CDamageResult *PNew(const SDamageInfo &infoFrom);
    void AddRef() { ++cRef; }
    // At zero a pooled result is destroyed and returned to its pool.
    void Release();

    // The result's tag list holds the tag.
    bool FHasTag(uint64_t hashTag) const;
    // While the result is open and its victim has a break instance: the list, its silent byte
    // (and the state name) and the list's flag. A null result is ignored.
    static void BreakPartsSet(CDamageResult *presult, const std::vector<int32_t> &aiPart, uint8_t fSilent);
    static void BreakPartsSecondarySet(CDamageResult *presult, const std::vector<int32_t> &aiPart,
                                       uint8_t fSilent);
    static void BreakPartsToStateSet(CDamageResult *presult, const std::vector<int32_t> &aiPart,
                                     uint64_t hashState, uint8_t fSilent);
    // Hit-point and block-point changes, for character victims while the result is open or
    // adjusting: damage is a negative change.
    void AdjustHitPointsSet(float x);
    void DamageHitPointsSet(float x) { AdjustHitPointsSet(-x); }
    void AdjustBlockPointsSet(float x);
    void DamageBlockPointsSet(float x) { AdjustBlockPointsSet(-x); }
    // While open, for any victim.
    void ThrowSet(const SVec4 &v, const SVec4 &w);
    void CrushSet() { FlagSetWhileOpen(kfDamageResultCrush); }
    void DestroySet() { FlagSetWhileOpen(kfDamageResultDestroy); }

    // Applies the result to its victim (a solid object's damage operation) when it has
    // something to apply. Null is ignored.
    static void Dispatch(CDamageResult *presult);

    CLo *PVictim() const;
    CLo *PInstigator() const;
    void SetInstigator(CLo *plo);

    SDamageInfo info;
    std::vector<uint64_t> ahashTag;
    CLo *ploSource = nullptr;    // the object that dealt the damage, or null
    float flHealthDamage = 0.0f; // signed change of hit points: damage is negative
    float flBlockDamage = 0.0f;  // signed change of block points

    int32_t cRef = 0;
    int32_t id = 0;
    int32_t state = 0;              // 0 or -1 open, 1 adjusting, 2 finalizing, 3 applied
    uint32_t grf = 0;               // kfDamageResult*
    std::vector<uint64_t> ahashKey; // the transition filter of its breaks
    SDamageBreakList abreaklist[3];
    SVec4 velSource = {0, 0, 0, 0};
    SVec4 angvelSource = {0, 0, 0, 0};

private:
    bool FOpen() const { return state == 0 || state == -1; }
    void TakeDescription(const SDamageInfo &infoFrom);
    void FlagSetWhileOpen(uint32_t grfSet)
    {
        if (FOpen())
            grf |= grfSet;
    }
    static void SetBreakList(CDamageResult *presult, int iList, uint32_t grfList,
                             const std::vector<int32_t> &aiPart, uint8_t fSilent, uint64_t hashState);
    CBasic *m_pVictim = nullptr;     // weak
    CBasic *m_pInstigator = nullptr; // weak
    bool m_fPooled = false;
};
