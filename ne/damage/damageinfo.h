#pragma once

#include "ne/math/vec.h"

#include <cstdint>
#include <vector>

class CBasic;
class CLo;
class CSo;

// The description of a hit: its tags and the object that dealt it. So far what reaction
// conditions read. Main thread.
struct SDamageInfo
{
    // The description's tag list holds the tag.
    bool FHasTagAt88(uint64_t hashTag) const;

    std::vector<uint64_t> ahashTag;
    CSo *psoGadget = nullptr; // the gadget that dealt the hit, or null
};

// Result flags.
constexpr uint32_t kfDamageResultVelocities = 0x2000;
constexpr uint32_t kfDamageResultBreak1 = 0x20000;
constexpr uint32_t kfDamageResultBreak2 = 0x40000;
constexpr uint32_t kfDamageResultBreakToState = 0x80000;
constexpr uint32_t kgrfDamageResultRemove = 0x300000;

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
    ~CDamageResult();
    CDamageResult(const CDamageResult &) = delete;
    CDamageResult &operator=(const CDamageResult &) = delete;

    // A pooled result for the victim holding one reference; null when the pool is spent.
    static CDamageResult *PNew(CLo *ploVictim);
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
    // Applies the result to its victim (a solid object's damage operation). Null is ignored.
    static void Dispatch(CDamageResult *presult);

    CLo *PVictim() const;
    CLo *PInstigator() const;
    void SetInstigator(CLo *plo);

    SDamageInfo info;
    std::vector<uint64_t> ahashTag;
    CLo *ploSource = nullptr;    // the object that dealt the damage, or null
    float flHealthDamage = 0.0f; // after adjustment
    float flBlockDamage = 0.0f;

    int32_t cRef = 0;
    int32_t id = 0;
    int32_t state = 0; // 0 or -1 while open
    uint32_t grf = 0;  // kfDamageResult*
    std::vector<uint64_t> ahashKey; // the transition filter of its breaks
    SDamageBreakList abreaklist[3];
    SVec4 velSource = {0, 0, 0, 0};
    SVec4 angvelSource = {0, 0, 0, 0};

private:
    static void SetBreakList(CDamageResult *presult, int iList, uint32_t grfList, const std::vector<int32_t> &aiPart,
                             uint8_t fSilent, uint64_t hashState);
    CBasic *m_pVictim = nullptr;     // weak
    CBasic *m_pInstigator = nullptr; // weak
    bool m_fPooled = false;
};
