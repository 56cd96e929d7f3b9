#include "ne/core/hashname.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/builtintable.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

const char *const kapszBasic[] = {"COMPILE",           "COMPILE_PLATFORM", "Comments",        "cid",
                                  "IS_DERIVED_FROM",   "FIRE_TRIGGER_EVENT", "FIRE_UNTRIGGER_EVENT",
                                  "FIRE_LABEL_EVENT",  "OBSOLETE_SAMPLE",  "FUTURE_SAMPLE",  "WARNING_SAMPLE"};

} // namespace

TEST(BuiltinSymbol, TableBeginsWithTheElevenBasicRecordsInOrder)
{
    ASSERT_GE(g_cBuiltinSymbol, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_STREQ(g_aBuiltinSymbol[i].m_pchzName, kapszBasic[i]);
    EXPECT_EQ(BuiltinSymbolList(kcidBasic).m_cSymbol, 11);
}

TEST(BuiltinSymbol, TableKeepsItsInvariants)
{
    std::set<std::string> setName;
    for (int i = 0; i < g_cBuiltinSymbol; ++i)
    {
        const SBuiltinSymbol &sym = g_aBuiltinSymbol[i];
        SCOPED_TRACE(sym.m_pchzName);
        EXPECT_EQ(sym.m_hash, H(sym.m_pchzName));
        EXPECT_STRCASENE(sym.m_pchzName, "nil");
        // An accessor only where the record names it (a class we do not
        // serve yet names accessors without functions).
        EXPECT_TRUE(!sym.m_mfnGet.FIsSet() || (sym.m_symf & SYMF_GetAccessor));
        EXPECT_TRUE(!sym.m_mfnSet.FIsSet() || (sym.m_symf & SYMF_SetAccessor));
        EXPECT_TRUE(!sym.m_mfnResolve.FIsSet() || (sym.m_symf & SYMF_Resolve));
        if (sym.m_pfnNative || sym.m_mfnGet.FIsSet() || sym.m_mfnSet.FIsSet() || sym.m_ibMember > 0)
        {
            EXPECT_TRUE(sym.m_grfScope & kgrfScopeLink); // what we bind, the link can reach
        }
        if (sym.m_ibMember != 0)
        {
            EXPECT_TRUE(sym.m_symf & (SYMF_GetMember | SYMF_SetMember));
        }
        if (!(sym.m_symf & SYMF_Method))
        {
            EXPECT_EQ(sym.m_pfnNative, nullptr);
            EXPECT_EQ(sym.m_pSignature, nullptr);
        }
        else
            EXPECT_FALSE(sym.m_symf & (SYMF_GetMember | SYMF_GetAccessor | SYMF_SetMember | SYMF_SetAccessor));
        if (sym.m_symf & SYMF_Resolve)
        {
            EXPECT_TRUE(sym.m_symf & (SYMF_GetMember | SYMF_SetMember));
        }
        if (const SSpliceSignature *psig = sym.m_pSignature)
        {
            EXPECT_GE(psig->m_cParam, 1);
            EXPECT_LE(psig->m_cParamRequired, psig->m_cParam);
        }
    }
    // Lists: sorted by signed hash, no hash twice, each holds its parent's list.
    for (int32_t cid = kcidBasic; cid <= kcidBasicLast; ++cid)
    {
        const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
        for (int32_t i = 1; i < list.m_cSymbol; ++i)
            ASSERT_LT(int64_t(list.m_apSymbol[i - 1]->m_hash), int64_t(list.m_apSymbol[i]->m_hash)) << cid;
        const SClassRecord *prec = PClassRecordFromClassId(cid);
        if (prec->m_pclassrecParent)
        {
            const SBuiltinSymbolList &listParent = BuiltinSymbolList(prec->m_pclassrecParent->m_cid);
            std::set<const SBuiltinSymbol *> setpsym(list.m_apSymbol, list.m_apSymbol + list.m_cSymbol);
            for (int32_t i = 0; i < listParent.m_cSymbol; ++i)
                ASSERT_TRUE(setpsym.count(listParent.m_apSymbol[i])) << cid << " " << listParent.m_apSymbol[i]->m_pchzName;
        }
    }
}

TEST(BuiltinSymbol, AncestorNamesAreFoundInEveryDescendant)
{
    int32_t cidHero = ClassIdFromName("CHero");
    ASSERT_GT(cidHero, 0);
    const SBuiltinSymbol *psymCid = PBuiltinSymbolFind(cidHero, H("cid"), kgrfScopeLink);
    ASSERT_NE(psymCid, nullptr);
    EXPECT_STREQ(psymCid->m_pchzName, "cid");
    ASSERT_NE(PBuiltinSymbolFind(cidHero, H("IS_DERIVED_FROM"), kgrfScopeLink), nullptr);
    // Names hash without regard to case.
    EXPECT_EQ(PBuiltinSymbolFind(cidHero, H("is_derived_from"), kgrfScopeLink),
              PBuiltinSymbolFind(cidHero, H("IS_DERIVED_FROM"), kgrfScopeLink));
}

// Signed order puts the hashes with the top bit set first; the search must
// still find them, in the deepest list as in the root's.
TEST(BuiltinSymbol, EveryRecordIsFoundIncludingTopBitHashes)
{
    for (int32_t cid : {kcidBasic, ClassIdFromName("CHero")})
    {
        const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
        int cTopBitFound = 0;
        for (int32_t i = 0; i < list.m_cSymbol; ++i)
        {
            const SBuiltinSymbol *psym = list.m_apSymbol[i];
            if (psym->m_grfScope == 0)
                continue; // no mask finds a record without scope
            EXPECT_EQ(PBuiltinSymbolFind(cid, psym->m_hash, psym->m_grfScope), psym) << psym->m_pchzName;
            cTopBitFound += int64_t(psym->m_hash) < 0 && PBuiltinSymbolFind(cid, psym->m_hash, -1) == psym;
        }
        EXPECT_LT(int64_t(list.m_apSymbol[0]->m_hash), 0);
        EXPECT_GT(cTopBitFound, 0) << cid;
    }
}

TEST(BuiltinSymbol, LookupFailsOutsideTheBasicTreeAndOutsideTheScope)
{
    for (int32_t cid : {kcidLoadable, 900, kcidFx, kcidFxLast})
    {
        EXPECT_EQ(BuiltinSymbolList(cid).m_cSymbol, 0);
        EXPECT_EQ(PBuiltinSymbolFind(cid, H("cid"), -1), nullptr);
    }
    // COMPILE serves definition data only: scope 0x2.
    EXPECT_EQ(PBuiltinSymbolFind(kcidBasic, H("COMPILE"), kgrfScopeLink), nullptr);
    EXPECT_NE(PBuiltinSymbolFind(kcidBasic, H("COMPILE"), 0x2), nullptr);
    EXPECT_EQ(PBuiltinSymbolFind(kcidBasic, H("NO_SUCH_NAME"), -1), nullptr);
}

// The search over a small list: signed order, runs of one hash, the mask.
TEST(BuiltinSymbol, LookupTakesTheFirstRecordOfAHashWhoseScopeMeetsTheMask)
{
    constexpr uint64_t kHashTop = 0x9000000000000001ull; // negative as signed: sorts first
    constexpr uint64_t kHashRun = 0x0000000000000500ull;
    constexpr uint64_t kHashLast = 0x7000000000000000ull;
    SBuiltinSymbol asym[5] = {};
    const uint64_t ahash[5] = {kHashTop, kHashRun, kHashRun, kHashRun, kHashLast};
    const int32_t agrf[5] = {0x2, 0x1, 0x4, 0x4, 0xC};
    const SBuiltinSymbol *apsym[5];
    for (int i = 0; i < 5; ++i)
    {
        asym[i].m_hash = ahash[i];
        asym[i].m_grfScope = agrf[i];
        apsym[i] = &asym[i];
    }
    const SBuiltinSymbolList list = {5, apsym};
    struct SCase
    {
        uint64_t hash;
        int32_t grfMask;
        int iExpected; // -1: none
    };
    const SCase acase[] = {
        {kHashTop, 0x2, 0},   {kHashTop, 0x0, -1},  {kHashTop, 0x4, -1}, // flags miss the mask
        {kHashRun, 0x4, 2},   {kHashRun, 0x5, 1},   {kHashRun, 0x8, -1}, {kHashRun, 0, -1},
        {kHashLast, 0x8, 4},  {kHashLast, -1, 4},   {0x600, -1, -1},     {0x8000000000000000ull, -1, -1},
    };
    for (const SCase &c : acase)
        EXPECT_EQ(PBuiltinSymbolFindInList(list, c.hash, c.grfMask), c.iExpected < 0 ? nullptr : apsym[c.iExpected])
            << std::hex << c.hash << " " << c.grfMask;
    // A row whose count reads negative is empty.
    const SBuiltinSymbolList listNegative = {-5, apsym};
    EXPECT_EQ(PBuiltinSymbolFindInList(listNegative, kHashTop, -1), nullptr);
}

TEST(BuiltinSymbol, RowsOutsideTheScriptClassesFindNothing)
{
    for (int32_t cid = kcidBasicLast + 1; cid < kcClassRecord; ++cid)
        ASSERT_EQ(BuiltinSymbolList(cid).m_cSymbol, 0) << cid;
    // Rows outside the table are refused rather than read.
    for (int32_t cid : {-1, kcClassRecord, 0x7fffffff})
        EXPECT_EQ(PBuiltinSymbolFind(cid, H("cid"), -1), nullptr) << cid;
}

// Each row lists every name its class can see; the sizes the script classes are known by.
TEST(BuiltinSymbol, RowsHaveTheirKnownSizesAndShareTheirRecords)
{
    struct SCase
    {
        const char *pszClass;
        int32_t cSymbol;
    };
    const SCase acase[] = {{"CBasic", 11}, {"CSpawnable", 11}, {"CLo", 59}, {"CSo", 230}, {"CStep", 547}, {"CHero", 626}};
    for (const SCase &c : acase)
        EXPECT_EQ(BuiltinSymbolList(ClassIdFromName(c.pszClass)).m_cSymbol, c.cSymbol) << c.pszClass;
    std::set<const SBuiltinSymbol *> setpsym;
    int32_t cMax = 0;
    for (int32_t cid = kcidBasic; cid <= kcidBasicLast; ++cid)
    {
        const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
        setpsym.insert(list.m_apSymbol, list.m_apSymbol + list.m_cSymbol);
        cMax = std::max(cMax, list.m_cSymbol);
    }
    EXPECT_EQ(cMax, 626); // the hero's row is the largest
    EXPECT_EQ(setpsym.size(), 6287u);
}
