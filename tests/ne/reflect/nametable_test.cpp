#include "ne/core/hashname.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/enumtable.h"
#include "ne/reflect/nametable.h"
#include "ne/reflect/subset.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

uint64_t Hash(const char *psz)
{
    return static_cast<uint64_t>(HashName(psz));
}

struct SHashCase
{
    const char *pszName;
    int32_t value;
};

TEST(NameTable, NamesResolveToTheirValues)
{
    constexpr SHashCase s_acase[] = {
        {"CID_HERO", 15},
        {"CID_Hero", 15},
        {"CID_TRANSFORM", -1},
        {"CID_Xo", 9},
        {"CID_Lo", 2},
        {"CID_Basic", 0},
        {"CID_FX", 1230},
        {"CID_Spawnable", 1},
        {"CID_TamskCtx", 693},
        {"CID_LOADABLE", 698},
        {"BTNK_Max", 184},
        {"BTNK_Min", 0},
        {"BTNK_Use", 0},
        {"TFN_Yes", 1},
        {"tfn_disabled", 0},
        {"TFN_True", 1},
        {"FSETP_Default", 3},
        {"FSYSSITEK_All", -1},
        {"USERID_Max", 2147483647},
        {"ICPT_Max", 0},
        {"SIGNAL_Trigger", 237},
        {"EVID_OnTrigger", 10},
        {"FAXIS_All", 7},
        {"FJOBPERK_Default", 16},
        {"TARGLOCKK_Default", 0},
        {"BTNMAPK_GamepadMax", 4},
        {"SGWSKINK_Max", 481},
        {"Bogus_Name", -1},
    };
    for (const SHashCase &c : s_acase)
        EXPECT_EQ(IFromNameHash(Hash(c.pszName)), c.value) << c.pszName;
    EXPECT_EQ(IFromNameHash(~0ull), -1);
    EXPECT_EQ(IFromNameHash(~0ull, true), -1);
    EXPECT_EQ(IFromNameHash(Hash("Bogus_Name"), true), 0);
    EXPECT_EQ(IFromNameHash(Hash("nil"), true), -1);
}

// The classes whose CID name spelled with the tag hashes like the one spelled
// with the class name: "CID_" + tag resolves only for them.
TEST(NameTable, TagSpellingResolvesForEightySixClasses)
{
    int c = 0;
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        std::string str = std::string("CID_") + PszTagFromClassId(cid);
        if (IFromNameHash(Hash(str.c_str())) == cid)
            ++c;
    }
    EXPECT_EQ(c, 86);
}

TEST(NameTable, EntriesAreSortedAndUnique)
{
    int32_t cEntry = 0;
    const SNameHashEntry *aentry = PNameHashEntries(&cEntry);
    int32_t cExpected = kcClassRecord;
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumType *ptype = PEnumType(type);
        if (ptype->kind == kEnumFlags) {
            for (int32_t i = 0; i < ptype->cRow; ++i)
                cExpected += PEnumFlags(ptype)[i].psz ? 1 : 0;
            continue;
        }
        cExpected += 2; // TAG_Min, TAG_Max
        for (int32_t value = 0; value < ptype->cValue; ++value)
            cExpected += PszPlainValueName(ptype, value) ? 1 : 0;
    }
    // Every alias is a name of its own; no two names hash alike.
    EXPECT_EQ(cEntry, cExpected + 19);
    for (int32_t i = 1; i < cEntry; ++i)
        ASSERT_LT(aentry[i - 1].hash, aentry[i].hash);
    for (int32_t i = 0; i < cEntry; ++i)
        EXPECT_EQ(aentry[i].zero, 0);
}

TEST(NameTable, SoundIdsOfNamesAndEnumValues)
{
    EXPECT_EQ(EnumTableEntry(172, 0), 579523862u);
    EXPECT_EQ(EnumTableEntry(172, 0), SoundIdFromName("explore"));
    EXPECT_EQ(EnumTableEntry(172, 7), 0u);
    EXPECT_EQ(EnumTableEntry(9, 0), 0u);
    EXPECT_EQ(EnumTableEntry(-1, 0), 0u);
    EXPECT_EQ(EnumTableEntry(172, -1), 0u);
    EXPECT_EQ(EnumTableEntry(711, 0), 0u);
    // Ten bound enums, one id per value each.
    constexpr int32_t s_atypeBound[] = {108, 171, 172, 179, 212, 213, 577, 600, 602, 615};
    int cType = 0;
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumSoundIds *psoundids = PEnumSoundIds(type);
        ASSERT_NE(psoundids, nullptr);
        bool fBound =
            std::find(std::begin(s_atypeBound), std::end(s_atypeBound), type) != std::end(s_atypeBound);
        EXPECT_EQ(psoundids->c, fBound ? PEnumType(type)->cValue : 0) << type;
        EXPECT_EQ(psoundids->aid == nullptr, !fBound) << type;
        cType += fBound;
    }
    EXPECT_EQ(cType, 10);
    EXPECT_EQ(PEnumSoundIds(108)->c, 26); // SMTK
    EXPECT_EQ(PEnumSoundIds(615)->c, 33); // AMBAUDIOK
    EXPECT_EQ(PEnumSoundIds(-1), nullptr);
    EXPECT_EQ(AkIdFromNameHash(~0ull), 748895195u);
    EXPECT_EQ(SoundIdFromName("none"), 748895195u);
    EXPECT_EQ(AkIdFromNameHash(Hash("Explore")), 579523862u);
    EXPECT_EQ(AkIdFromNameHash(Hash("Standoff")), 3092733402u);
    EXPECT_EQ(AkIdFromNameHash(Hash("Purified")), 797521211u);
    EXPECT_EQ(AkIdFromNameHash(Hash("hard")), 3599861390u);
    EXPECT_EQ(AkIdFromNameHash(Hash("on")), 1651971902u);
    EXPECT_EQ(AkIdFromNameHash(Hash("OFF")), 930712164u);
    EXPECT_EQ(AkIdFromNameHash(Hash("Bogus")), 0u);
    EXPECT_EQ(SmallIndexFromAkId(0x49597BC2), 108);
    EXPECT_EQ(SmallIndexFromAkId(0xFA087CF6), 108);
    EXPECT_EQ(SmallIndexFromAkId(SoundIdFromName("water_reaction")), 212);
    EXPECT_EQ(SmallIndexFromAkId(SoundIdFromName("prefecture")), 600);
    EXPECT_EQ(SmallIndexFromAkId(0), -1);
    EXPECT_EQ(PickHashTableEntry(Hash("prefecture"), 20), 0u);
    EXPECT_EQ(PickHashTableEntry(Hash("prefecture"), -1), 0u);
    EXPECT_EQ(PickHashTableEntry(Hash("water_reaction"), 0), EnumTableEntry(212, 0));
    EXPECT_EQ(PickHashTableEntry(0x70B03EB0EB2EA333, 6), SoundIdFromName("fear"));
    EXPECT_EQ(PickHashTableEntry(Hash("Bogus"), 0), 0u);
}

TEST(NameTable, TraitsStartTheirSkillClasses)
{
    EXPECT_EQ(ClassIdFromTrait(316), 544);
    EXPECT_EQ(ClassIdFromTrait(0), -1);
    EXPECT_EQ(ClassIdFromTrait(-1), -1);
    EXPECT_EQ(ClassIdFromTrait(346), -1);
    int c = 0;
    for (int32_t trait = 0; trait < 346; ++trait) {
        int32_t cid = ClassIdFromTrait(trait);
        if (cid >= 0) {
            ++c;
            EXPECT_TRUE(FClassIdIsA(cid, 535)) << trait;
        }
    }
    EXPECT_EQ(c, 36);
}

struct SSubsetCase
{
    int32_t count, total, op, n;
    bool f;
};

TEST(SubsetCount, OperatorsCompareCounts)
{
    constexpr SSubsetCase s_acase[] = {
        {0, 0, -1, 0, false},
        {3, 3, 6, 0, false},
        {0, 0, SUBSETK_All, 0, true},
        {2, 3, SUBSETK_All, 5, false},
        {0, 0, SUBSETK_Any, 0, false},
        {1, 9, SUBSETK_Any, -7, true},
        {0, 5, SUBSETK_AtLeast, 0, true},
        {2, 5, SUBSETK_AtLeast, 3, false},
        {0, 5, SUBSETK_AtMost, -1, false},
        {3, 5, SUBSETK_AtMost, 3, true},
        {0, 99, SUBSETK_Exactly, 0, true},
        {4, 4, SUBSETK_Exactly, 3, false},
        {2, 3, SUBSETK_AllSlack, 0, false},
        {3, 3, SUBSETK_AllSlack, 0, true},
        {0, 3, SUBSETK_AllSlack, 3, true},
        {0, 4, SUBSETK_AllSlack, 3, false},
        {INT32_MIN, INT32_MAX, SUBSETK_AllSlack, 0, true},
    };
    for (const SSubsetCase &c : s_acase)
        EXPECT_EQ(FCompareByOp(c.count, c.total, c.op, c.n), c.f) << c.count << " " << c.total << " " << c.op;
}

} // namespace
