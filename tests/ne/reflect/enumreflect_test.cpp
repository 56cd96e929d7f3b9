#include "ne/core/hashname.h"
#include "ne/core/str.h"
#include "ne/reflect/enumreflect.h"
#include "ne/reflect/enumtable.h"
#include "ne/reflect/nametable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

uint64_t Hash(const char *psz)
{
    return static_cast<uint64_t>(HashName(psz));
}

TEST(EnumTable, TypesReadBackAsTranscribed)
{
    int acKind[4] = {};
    std::set<std::string> settag;
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const std::string &str) {
        for (unsigned char ch : str)
            h = (h ^ ch) * 1099511628211ull;
    };
    int cFlagsTaggedF = 0, cPlainTaggedF = 0;
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumType *ptype = PEnumType(type);
        ++acKind[ptype->kind];
        std::string strTag = ptype->pszTag;
        EXPECT_TRUE(settag.insert(strTag).second) << strTag;
        EXPECT_GE(strTag.size(), 2u);
        EXPECT_LE(strTag.size(), 15u);
        EXPECT_EQ(PEnumDesc(type)->fFlags, ptype->kind == kEnumFlags);
        if (strTag[0] == 'F')
            ++(ptype->kind == kEnumFlags ? cFlagsTaggedF : cPlainTaggedF);
        mix(strTag + ":" + std::to_string(ptype->kind) + ":" + std::to_string(ptype->cValue) + ";");
        if (ptype->kind == kEnumPlain) {
            EXPECT_GE(ptype->cValue, 1) << strTag;
            EXPECT_LE(ptype->cValue, 481) << strTag;
            for (int32_t value = 0; value < ptype->cValue; ++value) {
                if (const char *psz = PszPlainValueName(ptype, value))
                    mix(std::string(psz) + ",");
            }
        } else if (ptype->kind == kEnumFlags) {
            EXPECT_GE(ptype->cValue, 2) << strTag;
            EXPECT_LE(ptype->cValue, 39) << strTag;
            const SEnumFlagName *aflag = PEnumFlags(ptype);
            for (int32_t i = 0; i < ptype->cRow; ++i)
                mix(std::string(aflag[i].psz ? aflag[i].psz : "?") + "=" + std::to_string(aflag[i].value) +
                    ",");
        }
    }
    EXPECT_EQ(acKind[kEnumPlain], 529);
    EXPECT_EQ(acKind[kEnumFlags], 145);
    EXPECT_EQ(acKind[kEnumIds], 35);
    EXPECT_EQ(acKind[kEnumEmpty], 2);
    EXPECT_EQ(cFlagsTaggedF, 145);
    EXPECT_EQ(cPlainTaggedF, 23);
    EXPECT_EQ(PEnumType(108)->cValue, 26);  // SMTK
    EXPECT_EQ(PEnumType(573)->cValue, 481); // SGWSKINK, the largest
    EXPECT_EQ(PEnumType(154)->cValue, 262); // SIGNAL
    // Frozen at transcription, then with the "WINK" names 8 to 17 taken from the bit order of
    // the "FWINK" flags (16 is "Transition", which condition texts name), then with the render
    // parameter rows' names 8 to 352 of "RTWK", then with "None" for 0 in "FCLCTTGK" and
    // "FPREFECTURE", whose names are not listed but whose zero is named by the common rule.
    EXPECT_EQ(h, 12293957177043454567ull);
}

std::string StrLower(const char *psz)
{
    std::string str = psz;
    for (char &ch : str)
        ch = ChLowerAscii(ch);
    return str;
}

// A name parsed back gives the one value that bears it.
TEST(EnumTable, PlainNamesAreUniqueInAnyCase)
{
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumType *ptype = PEnumType(type);
        if (ptype->kind != kEnumPlain)
            continue;
        std::set<std::string> setname;
        for (int32_t value = 0; value < ptype->cValue; ++value) {
            if (const char *psz = PszPlainValueName(ptype, value)) {
                EXPECT_TRUE(setname.insert(StrLower(psz)).second) << ptype->pszTag << " " << psz;
            }
        }
    }
}

TEST(EnumTable, FlagValuesHaveOneNameEach)
{
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumType *ptype = PEnumType(type);
        if (ptype->kind != kEnumFlags)
            continue;
        std::set<int32_t> setvalue;
        std::set<std::string> setname;
        const SEnumFlagName *aflag = PEnumFlags(ptype);
        for (int32_t i = 0; i < ptype->cRow; ++i) {
            EXPECT_TRUE(setvalue.insert(aflag[i].value).second) << ptype->pszTag;
            if (aflag[i].psz) {
                EXPECT_TRUE(setname.insert(StrLower(aflag[i].psz)).second) << ptype->pszTag;
            }
        }
    }
}

// Across every flag type: which ones have a value -1, bit 31 and 0 (some of
// whose names are not given), and what those values are called when named.
TEST(EnumTable, FlagTypesHaveAllBitThirtyOneAndNoneAsListed)
{
    std::set<std::string> setAll, setBit31, setNoZero;
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumType *ptype = PEnumType(type);
        if (ptype->kind != kEnumFlags)
            continue;
        const SEnumFlagName *aflag = PEnumFlags(ptype);
        bool fZero = false;
        for (int32_t i = 0; i < ptype->cRow; ++i) {
            const char *psz = aflag[i].psz;
            if (aflag[i].value == -1) {
                setAll.insert(ptype->pszTag);
                EXPECT_STREQ(psz, "All") << ptype->pszTag;
            } else if (aflag[i].value == static_cast<int32_t>(0x80000000)) {
                setBit31.insert(ptype->pszTag);
            } else if (aflag[i].value == 0) {
                fZero = true;
                if (psz) {
                    EXPECT_STREQ(psz, "None") << ptype->pszTag;
                }
            }
        }
        if (!fZero)
            setNoZero.insert(ptype->pszTag);
        if (!setAll.count(ptype->pszTag)) {
            EXPECT_STREQ(PszFromEnumValue(type, -1), "<unknown value>") << ptype->pszTag;
        }
    }
    EXPECT_EQ(setAll, (std::set<std::string>{"FSYSSITEK", "FSWITCH", "FSGWMODK", "FROLETAG", "FSTEPAB"}));
    EXPECT_EQ(setBit31, (std::set<std::string>{"FSYSSITEK", "FSGWMODK", "FROLETAG", "FSTEPAB"}));
    EXPECT_EQ(setNoZero, (std::set<std::string>{"FBTNK", "FADD", "FDOORT"}));
    int32_t typeLang = -1;
    ASSERT_TRUE(FTypeIdFromTag("FLANG", &typeLang));
    EXPECT_STREQ(PszFromEnumValue(typeLang, 0x7FFFFFFF), "All");
    EXPECT_STRNE(PszFromEnumValue(typeLang, 1), "<unknown value>");
}

// The 61 plain types with a flag twin "F" + tag, which has a value for every
// bit i of the plain type's values, named like value i: a mask built with
// BitFromEnumValue reads back under the same names.
TEST(EnumTable, FlagTwinsNameTheirBitsLikeTheirPlainValues)
{
    // clang-format off
    constexpr const char *s_apszPlain[] = {
        "CAPK", "LANG", "ACK", "MOTIONK", "LUCK", "SYSENCK", "SMTK", "UPGRFK", "LDK", "SGWMODKGLOBAL", "SGWUIMODK", "AXIS", "SNDS", "TGTS", "GDK", "MICONOLY", "HUDSTYLEK", "MAPZOOMK", "REGION", "PLIGHTK", "PWINDK", "PPIK", "PSTRIPK", "PEGK", "JOBPERK", "GAMEK", "SCRFNK", "CINSK", "ATKS", "ATKK", "CHANTS", "PERSCPK", "ARCHSK", "HEALTHS", "SEK", "CHLGSUBCAT", "WHYMUTE", "GSLOT", "GGRP", "PMK", "TODP", "WPTAGK", "MICONVAR", "TGBRANCHK", "MSNRWDK", "CLCTTGK", "GEARSLOTK", "RAREK", "AUGSLOTK", "AUGSTATK", "PREFECTURE", "CRIERK", "GOSSIPK", "DUELK", "ROSTOPTK", "TRAINGROUPK", "HTACKK", "DANGERK", "SGWARENA", "SSMODEUIK", "TOGGLEOPT",
    };
    // clang-format on
    EXPECT_EQ(std::size(s_apszPlain), 61u);
    for (const char *pszPlain : s_apszPlain) {
        int32_t typePlain = -1, typeFlags = -1;
        ASSERT_TRUE(FTypeIdFromTag(pszPlain, &typePlain)) << pszPlain;
        ASSERT_TRUE(FTypeIdFromTag((std::string("F") + pszPlain).c_str(), &typeFlags)) << pszPlain;
        const SEnumType *ptypePlain = PEnumType(typePlain);
        const SEnumType *ptypeFlags = PEnumType(typeFlags);
        ASSERT_EQ(ptypePlain->kind, kEnumPlain) << pszPlain;
        ASSERT_EQ(ptypeFlags->kind, kEnumFlags) << pszPlain;
        const SEnumFlagName *aflag = PEnumFlags(ptypeFlags);
        for (int32_t value = 0; value < ptypePlain->cValue && value < 32; ++value) {
            const auto bit = static_cast<int32_t>(BitFromEnumValue(value));
            const SEnumFlagName *pflag =
                std::find_if(aflag, aflag + ptypeFlags->cRow,
                             [bit](const SEnumFlagName &flag) { return flag.value == bit; });
            ASSERT_NE(pflag, aflag + ptypeFlags->cRow) << pszPlain << " " << value;
            const char *pszName = PszPlainValueName(ptypePlain, value);
            EXPECT_STREQ(pflag->psz, pszName) << pszPlain << " " << value;
        }
    }
}

struct SNameCase
{
    int32_t type;
    int32_t value;
    const char *pszName; // null: no name at all
};

TEST(EnumReflect, ValuesNameThemselves)
{
    constexpr SNameCase s_acase[] = {
        {9, 0, "Use"},
        {9, -1, "Nil"},
        {19, 5, nullptr},
        {711, 0, nullptr},
        {-1, 0, nullptr},
        {8, 3, "Default"},
        {8, 5, "<unknown value>"},
        {8, 0, "None"},
        {8, 31, "Standard"},
        {8, 6, "<unknown value>"},
        {11, 0, "<unknown value>"},
        {117, -1, "All"},
        {8, -1, "<unknown value>"},
        {27, 0x40000000, "Croatian"},
        {27, static_cast<int32_t>(0x80000000), "<unknown value>"},
        {154, 237, "Trigger"},
        {154, 241, "Untrigger"},
        {155, 4, "OnApplyProps"},
        {155, 10, "OnTrigger"},
        {2, 1, "True"},
        {2, 2, "<unknown value>"},
        {9, 184, "<unknown value>"},
        {92, 0, nullptr},
    };
    for (const SNameCase &c : s_acase) {
        const char *psz = PszFromEnumValue(c.type, c.value);
        if (!c.pszName) {
            EXPECT_EQ(psz, nullptr) << c.type << " " << c.value;
        } else {
            EXPECT_STREQ(psz, c.pszName) << c.type << " " << c.value;
        }
    }
    EXPECT_STREQ(PszFromTypeTag(9), "BTNK");
    EXPECT_STREQ(PszFromTypeTag(-1), "Nil");
    EXPECT_STREQ(PszFromTypeTag(711), "Nil");
    EXPECT_STREQ(PszFromBtnk(0), "Use");
    EXPECT_STREQ(PszFromFmatchreq(0), PszFromEnumValue(456, 0));
}

TEST(EnumReflect, NamesParseOnlyForParsableTypes)
{
    int32_t value = 77;
    EXPECT_TRUE(FNameToEnumValue("use", 9, &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(FNameToEnumValue("NIL", 9, &value));
    EXPECT_EQ(value, -1);
    value = 77;
    EXPECT_TRUE(FNameToEnumValue("", 9, &value));
    EXPECT_EQ(value, -1);
    value = 77;
    EXPECT_TRUE(FNameToEnumValue(nullptr, 9, &value));
    EXPECT_EQ(value, -1);
    value = 77;
    EXPECT_FALSE(FNameToEnumValue("BTNK_Use", 9, &value));
    EXPECT_FALSE(FNameToEnumValue("Use", 8, &value));
    EXPECT_FALSE(FNameToEnumValue("Use", -1, &value));
    EXPECT_FALSE(FNameToEnumValue("Use", 711, &value));
    EXPECT_FALSE(FNameToEnumValue("Bogus", 9, &value));
    EXPECT_EQ(value, 77);

    int32_t type = 77;
    EXPECT_TRUE(FTypeIdFromTag("btnk", &type));
    EXPECT_EQ(type, 9);
    EXPECT_TRUE(FTypeIdFromTag("nil", &type));
    EXPECT_EQ(type, -1);
    type = 77;
    EXPECT_FALSE(FTypeIdFromTag("BTNK_Use", &type));
    EXPECT_EQ(type, 77);
    for (int32_t t = 0; t < kcEnumType; ++t) {
        EXPECT_TRUE(FTypeIdFromTag(PszFromTypeTag(t), &type));
        EXPECT_EQ(type, t);
    }
    // An empty name parses (as -1) in exactly the 83 parsable types, all plain.
    int cParsable = 0;
    for (int32_t t = 0; t < kcEnumType; ++t) {
        if (FNameToEnumValue("", t, &value)) {
            ++cParsable;
            EXPECT_EQ(PEnumType(t)->kind, kEnumPlain) << t;
        }
    }
    EXPECT_EQ(cParsable, 83);
    EXPECT_TRUE(FCikFromName("arrowfire", &value));
    EXPECT_EQ(value, 1);
}

TEST(EnumReflect, HashesConvertBothWays)
{
    int32_t value = 77;
    EXPECT_TRUE(FBtnmapkFromHash(Hash("BTNMAPK_MouseAndKeyboard"), &value));
    EXPECT_EQ(value, 4);
    value = 77;
    EXPECT_TRUE(FBtnmapkFromHash(Hash("BTNMAPK_GamepadMax"), &value));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(FBtnmapkFromHash(Hash("btnmapk_gamepadmin"), &value));
    EXPECT_EQ(value, 0);
    value = 77;
    EXPECT_FALSE(FBtnmapkFromHash(Hash("BTNMAPK_Bogus"), &value));
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(FBtnmapkFromHash(~0ull, &value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(FTarglockkFromHash(Hash("TARGLOCKK_Default"), &value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(HashFromBtnmapk(0), Hash("BTNMAPK_Default"));
    EXPECT_EQ(HashFromBtnmapk(-1), ~0ull);
    EXPECT_EQ(HashFromBtnmapk(6), ~0ull);
}

TEST(EnumReflect, BitsAndTextIds)
{
    EXPECT_EQ(BitFromEnumValue(-1), 0u);
    EXPECT_EQ(BitFromEnumValue(0), 1u);
    EXPECT_EQ(BitFromEnumValue(31), 0x80000000u);
    EXPECT_EQ(BitFromEnumValue(33), 2u);
    EXPECT_EQ(EnumHashFromValue(9, 0), Hash("e_BTNK_Use"));
    EXPECT_EQ(EnumHashFromValue(9, 0), Hash("e_btnk_use"));
    EXPECT_EQ(EnumHashFromValue(9, -1), ~0ull);
    EXPECT_EQ(EnumHashFromValue(3, 0), ~0ull); // BUILDK has no text ids
    EXPECT_EQ(EnumHashFromValue(9, 184), ~0ull);
    EXPECT_EQ(EnumHashFromValue(-1, 0), ~0ull);
    EXPECT_EQ(EnumHashFromValue(711, 0), ~0ull);
    // One id per value of each of the 59 plain types that have them.
    int cType = 0;
    for (int32_t type = 0; type < kcEnumType; ++type) {
        const SEnumTextIds *ptextids = PEnumTextIds(type);
        ASSERT_NE(ptextids, nullptr);
        if (ptextids->c == 0) {
            EXPECT_EQ(ptextids->aid, nullptr) << type;
            continue;
        }
        ++cType;
        EXPECT_EQ(PEnumType(type)->kind, kEnumPlain) << type;
        EXPECT_EQ(ptextids->c, PEnumType(type)->cValue) << type;
    }
    EXPECT_EQ(cType, 59);
    EXPECT_EQ(PEnumTextIds(9)->aid[1], EnumHashFromValue(9, 1));
    EXPECT_EQ(PEnumTextIds(-1), nullptr);
    EXPECT_EQ(PEnumTextIds(711), nullptr);
}

struct SHashTableCase
{
    int32_t type;
    int32_t cBucket;
    int32_t cEntry;
};

// The nine hashed types: bucket and entry counts as given, every entry in the
// bucket its hash folds to, and each hash once. A value whose name is not
// given has no entry: 4 of AMMOK's 31 and all 173 of CHLGK's.
TEST(EnumReflect, HashTablesGroupEntriesByBucket)
{
    constexpr SHashTableCase s_acase[] = {
        {512, 71, 27}, // AMMOK
        {579, 17, 5},  // AUGSLOTK
        {14, 17, 8},   // BTNMAPK, with its two aliases
        {433, 127, 0}, // CHLGK
        {15, 17, 4},   // CONTORK
        {699, 7, 2},   // MINIGCTLSK
        {701, 7, 3},   // RUMPREF
        {16, 7, 2},    // STUSK
        {700, 17, 4},  // TARGLOCKK, with its alias
    };
    for (const SHashTableCase &c : s_acase) {
        const SEnumHashBuckets *pbuckets = PEnumHashBuckets(c.type);
        ASSERT_NE(pbuckets, nullptr) << c.type;
        ASSERT_EQ(pbuckets->cBucket, c.cBucket) << c.type;
        EXPECT_EQ(pbuckets->aiFirst[0], 0);
        EXPECT_EQ(pbuckets->aiFirst[c.cBucket], c.cEntry) << c.type;
        std::set<int64_t> sethash;
        for (int32_t ibucket = 0; ibucket < c.cBucket; ++ibucket) {
            ASSERT_LE(pbuckets->aiFirst[ibucket], pbuckets->aiFirst[ibucket + 1]);
            for (int32_t i = pbuckets->aiFirst[ibucket]; i < pbuckets->aiFirst[ibucket + 1]; ++i) {
                const SNameHashEntry &entry = pbuckets->aentry[i];
                auto hash = static_cast<uint64_t>(entry.hash);
                EXPECT_EQ((static_cast<uint32_t>(hash) ^ static_cast<uint32_t>(hash >> 32)) %
                              uint32_t(c.cBucket),
                          uint32_t(ibucket));
                EXPECT_TRUE(sethash.insert(entry.hash).second) << c.type;
                EXPECT_EQ(entry.zero, 0);
                int32_t value = 77;
                EXPECT_TRUE(FEnumValueFromHash(c.type, hash, &value));
                EXPECT_EQ(value, entry.value);
                // A value's own name gives back its hash; an alias is a further name.
                EXPECT_TRUE(EnumValueHash(c.type, entry.value) == hash || IFromNameHash(hash) == entry.value)
                    << c.type;
            }
        }
    }
    int32_t value = 77;
    EXPECT_EQ(PEnumHashBuckets(9), nullptr); // BTNK answers hashes through the name table only
    EXPECT_EQ(PEnumHashBuckets(-1), nullptr);
    EXPECT_EQ(PEnumHashBuckets(711), nullptr);
    EXPECT_FALSE(FEnumValueFromHash(9, Hash("BTNK_Use"), &value));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(EnumValueHash(9, 0), ~0ull);
    EXPECT_EQ(HashFromAmmok(-2), ~0ull);
    EXPECT_EQ(HashFromAmmok(31), ~0ull);
    EXPECT_EQ(HashFromAmmok(8), ~0ull); // unnamed
    EXPECT_EQ(HashFromAmmok(1), Hash("AMMOK_FireArrow"));
    EXPECT_TRUE(FAmmokFromHash(Hash("ammok_firearrow"), &value));
    EXPECT_EQ(value, 1);
}

} // namespace
