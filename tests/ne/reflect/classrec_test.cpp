#include "ne/core/str.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

struct SRange
{
    int32_t cid;
    int32_t cidLast;
};

// Every range that the class trees state for a class with descendants.
constexpr SRange s_arange[] = {
    {0, 697},     {1, 519},     {2, 450},     {3, 8},       {9, 281},     {10, 219},    {11, 146},
    {13, 18},     {14, 17},     {20, 21},     {29, 33},     {30, 32},     {35, 36},     {40, 41},
    {45, 78},     {46, 48},     {50, 52},     {53, 60},     {56, 58},     {59, 60},     {61, 62},
    {71, 72},     {80, 84},     {98, 139},    {102, 104},   {118, 138},   {119, 122},   {121, 122},
    {123, 125},   {131, 133},   {150, 151},   {153, 169},   {156, 158},   {165, 168},   {170, 176},
    {177, 204},   {178, 179},   {180, 185},   {206, 208},   {209, 217},   {220, 226},   {221, 225},
    {224, 225},   {229, 231},   {254, 255},   {274, 275},   {278, 279},   {284, 288},   {291, 328},
    {297, 298},   {318, 319},   {359, 360},   {371, 373},   {374, 376},   {388, 400},   {389, 392},
    {396, 400},   {402, 403},   {417, 420},   {419, 420},   {423, 425},   {430, 431},   {432, 435},
    {453, 496},   {454, 459},   {455, 457},   {467, 468},   {484, 485},   {486, 487},   {493, 496},
    {500, 510},   {501, 503},   {535, 565},   {536, 539},   {555, 558},   {584, 604},   {585, 587},
    {589, 592},   {664, 667},   {666, 667},   {694, 697},   {698, 1229},  {707, 708},   {711, 1229},
    {712, 1160},  {713, 718},   {719, 991},   {720, 929},   {721, 856},   {1001, 1038}, {1007, 1008},
    {1081, 1083}, {1084, 1086}, {1098, 1110}, {1127, 1130}, {1133, 1135}, {1140, 1141}, {1142, 1145},
    {1163, 1206}, {1203, 1206}, {1210, 1220}, {1230, 1351}, {1231, 1258}, {1232, 1257}, {1236, 1250},
    {1238, 1243}, {1244, 1245}, {1254, 1255}, {1271, 1272}, {1287, 1289}, {1296, 1307}, {1298, 1302},
    {1300, 1302}, {1303, 1304}, {1332, 1343}, {1333, 1334}, {1335, 1340}, {1338, 1339}, {1341, 1342},
    {1344, 1345},
};

TEST(ClassRecord, TableHoldsThreeTreesInPreOrder)
{
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        ASSERT_EQ(rec.m_cid, cid);
        ASSERT_GE(rec.m_cidLast, cid);
        if (cid == kcidBasic || cid == kcidLoadable || cid == kcidFx) {
            EXPECT_EQ(rec.m_pclassrecParent, nullptr) << cid;
            continue;
        }
        // A class lies inside its parent's range and its subtree inside it.
        const SClassRecord *pparent = rec.m_pclassrecParent;
        ASSERT_NE(pparent, nullptr) << cid;
        EXPECT_LT(pparent->m_cid, cid);
        EXPECT_LE(rec.m_cidLast, pparent->m_cidLast) << cid;
        // A first child follows its parent; a later one its previous sibling's subtree.
        if (pparent->m_cid != cid - 1) {
            EXPECT_EQ(g_aclassrec[cid - 1].m_cidLast, cid - 1) << cid;
        }
    }
    EXPECT_EQ(g_aclassrec[kcidBasic].m_cidLast, kcidBasicLast);
    EXPECT_EQ(g_aclassrec[kcidLoadable].m_cidLast, kcidLoadableLast);
    EXPECT_EQ(g_aclassrec[kcidFx].m_cidLast, kcidFxLast);
    for (const SRange &range : s_arange)
        EXPECT_EQ(g_aclassrec[range.cid].m_cidLast, range.cidLast) << range.cid;
}

TEST(ClassRecord, ObjectClassesAndTheirDataClassesLinkBothWays)
{
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        if (cid >= 1 && cid <= 519) {
            const SClassRecord &recData = g_aclassrec[cid + 710];
            EXPECT_EQ(rec.m_pclassrecLinked, &recData) << cid;
            EXPECT_EQ(recData.m_pclassrecLinked, &rec) << cid;
            EXPECT_EQ(recData.m_cidLast, rec.m_cidLast + 710) << cid;
            EXPECT_EQ(recData.m_pfnCreate != nullptr, rec.m_pfnCreate != nullptr) << cid;
            // The data tree mirrors the object tree.
            int32_t cidParentData = cid == 1 ? kcidLoadable : rec.m_pclassrecParent->m_cid + 710;
            EXPECT_EQ(recData.m_pclassrecParent->m_cid, cidParentData) << cid;
            std::string strName = PszClassNameFromClassId(cid);
            EXPECT_EQ(PszClassNameFromClassId(cid + 710), "S" + strName.substr(1) + "Data");
            EXPECT_EQ(PszTagFromClassId(cid + 710), std::string(PszTagFromClassId(cid)) + "_DATA");
        } else if (cid < 711) {
            EXPECT_EQ(rec.m_pclassrecLinked, nullptr) << cid;
        }
    }
}

TEST(ClassRecord, FlagsFactoriesAndHooksFollowTheirTrees)
{
    int cFlagA = 0, cFlagB = 0;
    int acNoFactory[3] = {};
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        cFlagA += rec.m_fFlagA;
        cFlagB += rec.m_fFlagB;
        if (rec.m_fFlagA || rec.m_fFlagB) {
            EXPECT_TRUE(FClassIdIsA(cid, 2)) << cid; // only CLo classes
        }
        if (rec.m_fFlagB) {
            EXPECT_EQ(rec.m_fFlagA, 1) << cid;
        }
        EXPECT_EQ(rec.m_pfnCreate == nullptr, rec.m_pfnDestroy == nullptr) << cid;
        EXPECT_EQ(rec.m_wSpareA, 0);
        EXPECT_EQ(rec.m_wSpareB, 0);
        int tree = cid <= kcidBasicLast ? 0 : cid <= kcidLoadableLast ? 1 : 2;
        if (!rec.m_pfnCreate)
            ++acNoFactory[tree];
        bool fData = tree == 1;
        EXPECT_EQ(rec.m_pmfnPostLoad != nullptr, fData) << cid;
        EXPECT_EQ(rec.m_pmfnActivate != nullptr, fData) << cid;
        EXPECT_EQ(rec.m_pmfnUnlink != nullptr, fData) << cid;
        EXPECT_EQ(rec.m_pmfnDeactivate != nullptr, fData) << cid;
        EXPECT_EQ(rec.m_pfnSpare != nullptr, fData) << cid;
        if (rec.m_pfnCreate) {
            EXPECT_GT(rec.m_cbInstance, 0u) << cid;
        }
    }
    EXPECT_EQ(cFlagA, 382);
    EXPECT_EQ(cFlagB, 67);
    EXPECT_EQ(acNoFactory[0], 698 - 521);
    EXPECT_EQ(acNoFactory[1], 29);
    EXPECT_EQ(acNoFactory[2], 1);
    for (int32_t cid :
         {0,   1,   3,   29,  92,  204, 229, 242, 289, 371, 373,  374,  375,  376,  396,  402,  423, 493,
          500, 501, 520, 535, 555, 698, 711, 713, 739, 999, 1081, 1106, 1133, 1203, 1210, 1211, 1332})
        EXPECT_EQ(g_aclassrec[cid].m_pfnCreate, nullptr) << cid;
    for (int32_t cid : {2,   4,   9,   10,  11,  13,  14,  424, 502,  536,  540,
                        554, 556, 565, 576, 699, 710, 712, 992, 1230, 1333, 1351})
        EXPECT_NE(g_aclassrec[cid].m_pfnCreate, nullptr) << cid;
    // The loadable root holds the shared no-op; a class inherits what it does not define.
    EXPECT_EQ(g_aclassrec[kcidLoadable].m_pmfnActivate, LoadHookDefault);
    EXPECT_EQ(g_aclassrec[1029].m_pmfnActivate, g_aclassrec[1028].m_pmfnActivate);
    EXPECT_NE(g_aclassrec[1028].m_pmfnActivate, LoadHookDefault);
    EXPECT_EQ(g_aclassrec[1206].m_pmfnActivate, g_aclassrec[1163].m_pmfnActivate);
    EXPECT_EQ(g_aclassrec[1220].m_pmfnActivate, LoadHookDefault);
    EXPECT_EQ(g_aclassrec[708].m_pmfnPostLoad, g_aclassrec[707].m_pmfnPostLoad);
    EXPECT_EQ(g_aclassrec[992].m_pmfnUnlink, g_aclassrec[712].m_pmfnUnlink);
    EXPECT_NE(g_aclassrec[712].m_pmfnUnlink, LoadHookDefault);
    EXPECT_EQ(g_aclassrec[1161].m_pmfnUnlink, LoadHookDefault);
}

TEST(ClassRecord, NamesAndTagsAreUniqueInAnyCase)
{
    std::set<std::string> setstr;
    int cC = 0, cS = 0;
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        for (const char *psz : {PszClassNameFromClassId(cid), PszTagFromClassId(cid)}) {
            std::string str = psz;
            for (char &ch : str)
                ch = ChLowerAscii(ch);
            EXPECT_TRUE(setstr.insert(str).second) << psz;
        }
        (PszClassNameFromClassId(cid)[0] == 'C' ? cC : cS) += 1;
    }
    EXPECT_EQ(cC, 820);
    EXPECT_EQ(cS, 532);
}

// A digest of every row, frozen when the trees were transcribed.
TEST(ClassRecord, RowsMatchTheirTranscription)
{
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const std::string &str) {
        for (unsigned char ch : str)
            h = (h ^ ch) * 1099511628211ull;
    };
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        mix(std::to_string(rec.m_pclassrecParent ? rec.m_pclassrecParent->m_cid : -1) + "," +
            std::to_string(rec.m_cidLast) + "," + PszClassNameFromClassId(cid) + "," +
            PszTagFromClassId(cid) + "," + std::to_string(rec.m_pfnCreate != nullptr) +
            std::to_string(rec.m_fFlagA) + std::to_string(rec.m_fFlagB) + ";");
    }
    EXPECT_EQ(h, 16562051829120584003ull);
}

struct SIsACase
{
    int32_t cid;
    int32_t cidBase;
    bool fIsA;
};

TEST(ClassRecord, DerivationIsARangeTest)
{
    constexpr SIsACase s_acase[] = {
        {5, 2, true},
        {2, 2, true},
        {451, 2, false},
        {-1, 0, false},
        {1230, 0, false},
        {698, 0, false},
        {697, 0, true},
        {9, 9, true},
        {281, 9, true},
        {282, 9, false},
        {146, 11, true},
        {147, 11, false},
        {18, 14, false},
        {230, 229, true},
        {298, 297, true},
        {299, 297, false},
        {298, 2, true},
        {451, 1, true},
        {520, 1, false},
        {565, 535, true},
        {566, 535, false},
        {1008, 1007, true},
        {1161, 712, false},
        {1302, 1296, true},
        {1344, 1332, false},
        {0, -1, false},
        {0, kcClassRecord, false},
        {kcClassRecord, 0, false},
        {1351, 1230, true},
    };
    for (const SIsACase &c : s_acase)
        EXPECT_EQ(FClassIdIsA(c.cid, c.cidBase), c.fIsA) << c.cid << " " << c.cidBase;
}

struct SNameCase
{
    const char *pszName;
    int32_t cid;
};

TEST(ClassName, NamesAndTagsFindTheirClassInAnyCase)
{
    constexpr SNameCase s_acase[] = {
        {"fx", 1230},
        {"CFX", 1230},
        {"", -1},
        {"LO", 2},
        {"cLo", 2},
        {"SCREEN_FILL", 5},
        {"cfill", 5},
        {"Fill", -1},
        {"OBJECT", 11},
        {"object", 11},
        {"CSo", 11},
        {"FRAGMENT", 35},
        {"JOB_NODE", 236},
        {"HEIGHTMAP", 239},
        {"CHeightMap", 239},
        {"camera", 209},
        {"XO", -1},
        {"FILL", -1},
        {"HEIGHT_MAP", -1},
        {"ANIMATION_STRAFE", 300},
        {"CAnimBlendStrafe", 300},
        {"BLEND_STRAFE", -1},
        {"GROUP", 373},
        {"CLIP", 452},
        {"FX_MASKGEN", 1350},
        {"cfxmaskgen", 1350},
        {"TESSIK_CONTEXT", 693},
        {"CTamskCtx", 693},
        {"JOYSTICK", 528},
        {"CAMERA_DATA", 919},
        {"SCmManualData", 920},
        {"LOADABLE", 698},
        {"SAGEWIND_WORMHOLE_DATA", 854},
        {"FX_DEBUG_FOM", 1346},
        {"FX_FXAA", 1311},
        {"FLEE_BEHAVIOR", 492},
        {"PRIORITY_SELECTOR_NODE", 496},
        {"ANIMATION_CAPTURE_EVENT", 322},
        {"HERO_MAP_POSITION_OVERRIDE", 632},
    };
    for (const SNameCase &c : s_acase)
        EXPECT_EQ(ClassIdFromName(c.pszName), c.cid) << c.pszName;
    EXPECT_EQ(ClassIdFromName(nullptr), -1);
}

TEST(ClassName, IdsOutsideTheTableAreNil)
{
    for (int32_t cid : {-1, -2, kcClassRecord}) {
        EXPECT_STREQ(PszClassNameFromClassId(cid), "Nil");
        EXPECT_STREQ(PszTagFromClassId(cid), "Nil");
    }
    EXPECT_STREQ(PszTagFromClassId(9), "TRANSFORM");
    EXPECT_STREQ(PszClassNameFromClassId(1351), "CFxCurve");
    EXPECT_EQ(PClassRecordFromClassId(-1), nullptr);
    EXPECT_EQ(PClassRecordFromClassId(kcClassRecord), nullptr);
    EXPECT_EQ(PClassRecordFromClassId(15), &g_aclassrec[15]);
}

} // namespace
