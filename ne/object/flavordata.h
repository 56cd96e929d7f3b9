#pragma once

#include "ne/object/lodata.h"

#include <cstdint>

class CBasic;
class CSo;
struct SParamListEntry;

constexpr int32_t kcidFlavorData = 1075;

// A choice slot of a flavor: with its probability it picks one of its options, the ids that
// follow those of the slots before it in the flavor's option ids. Modes 0 and 1 pick at random,
// 2 and 3 in sequence (at random inside a seeded scope), 4 and 5 by difficulty; the odd modes
// name a family to pick from rather than a flavor.
struct SFlavorSlot
{
    float m_probability;
    int16_t m_cOption;
    int8_t m_mode;
    uint8_t m_bCounter; // the sequence counter, and the choice each load draws for modes 2 and 3
};
static_assert(sizeof(SFlavorSlot) == 8);

// A group of flavor ids that a pattern byte names; its counter walks the group in sequence.
struct SFlavorOptionGroup
{
    const uint64_t *m_aid;
    int32_t m_cid;
    int32_t m_counter;
    uint64_t m_aqwUnused[2];
};
static_assert(sizeof(SFlavorOptionGroup) == 32);

// A pattern of a weighted pick list: its bytes name option groups; thresholds rise along the list.
struct SFlavorPattern
{
    const uint8_t *m_ab;
    int32_t m_cb;
    float m_threshold;
};

// A weighted pick list: a random fraction picks the first entry whose threshold is not below it.
struct SFlavorPick
{
    // Null when x lies above every threshold.
    const SFlavorPattern *PFind(float x) const;

    const SFlavorPattern *m_a;
    int32_t m_c;
};

// A pattern table: the patterns to choose from and the option groups their bytes name.
struct SFlavorPatternTable
{
    SFlavorPick m_pick;
    SFlavorOptionGroup *m_agroup;
    int32_t m_cgroup;
};
static_assert(sizeof(SFlavorPatternTable) == 32);

// The script run when a flavor is applied: a function called with the object, and a script class
// whose "__OnFlavor" runs on a temporary environment; either may be absent.
struct SFlavorScript
{
    void (*m_pfnDispatch)(CBasic *pobj) = nullptr;
    const SpliceClass *m_pclass = nullptr;
};

// A flavor: a cosmetic variation of a solid object (material and shader parameters, a script,
// character overrides and model parameters) and the further flavors it chooses among. Loaded
// with its pack; each load re-rolls its random choices.
struct SFlavorData : SLoData
{
    SFlavorData();

    // Load hook: draws the choice of every random slot (modes 2 and 3) and of every option group.
    static void Reroll(SLoadable *pload);
    // Applies the flavor to an object of its class filter's range; others are left alone.
    void Apply(CSo *pso) const;

    uint64_t m_hashFamily;
    uint8_t m_fAbstract = 0; // never picked from a family, nor applied when asked for alone
    SFlavorSlot *m_aslot = nullptr;
    int32_t m_cslot = 0;
    const uint64_t *m_aidOption = nullptr; // shared by the slots, in slot order
    int32_t m_cidOption = 0;
    SFlavorPatternTable *m_apattern = nullptr;
    int32_t m_cpattern = 0;
    const SParamListEntry *m_amaterialparam = nullptr;
    int32_t m_cmaterialparam = 0;
    const SParamListEntry *m_ashaderparam = nullptr;
    int32_t m_cshaderparam = 0;
    const SFlavorScript *m_pscript = nullptr;
    int32_t m_cidFilter = -1;              // the class (and its descendants) the flavor applies to
    int32_t m_anCharacter[2] = {0, 0};     // character overrides, 0 none
    int64_t m_aqwModelParam[2] = {-1, -1}; // model-instance parameters of kinds 9 and 10, -1 none
};

// The seeded scope of flavor choices: while it is open every choice draws from one generator
// seeded with the scope's seed, so the same definitions give the same flavors.
void BeginSeededRandom(uint32_t seed);
void EndSeededRandom();
bool FSeededRandomOpen();
// The next draw of the flavor choices: the scope's generator while it is open, else the global one.
uint32_t FlavorRandomU32();
