#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/math/scalar.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativeentry.h"
#include "ne/reflect/enumtable.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"

#include <cfloat>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The entry of a script name: rows are found by name here, since a row's binding key need
// not be its name's hash.
const SNativeEntry &Entry(const char *pszName)
{
    for (uint32_t i = 0; i < g_cNativeEntry; ++i) {
        if (HashName(g_apszNativeName[i]) == HashName(pszName))
            return g_aNativeEntry[i];
    }
    ADD_FAILURE() << pszName;
    static const SNativeEntry s_entryNone = {};
    return s_entryNone;
}

std::string ResultKind(splicetype type)
{
    const bool fList = type & kSpliceTypeListBit;
    const splicetype typeBase = type & ~kSpliceTypeListBit;
    std::string str;
    switch (typeBase & kSpliceTypeKindMask) {
    case kSpliceTypeEnumBit: str = "enum"; break;
    case kSpliceTypeObjectBit: str = "class"; break;
    case kSpliceTypeOid: str = "id"; break;
    default: str = SpliceTypeName(typeBase); break;
    }
    return fList ? "list " + str : str;
}

// The table holds every native the family rows and the inert natives give; four entries the
// full table counts are described nowhere and are absent (three bool natives and one void
// native, three of them without parameters). The 25 script natives that no row of their
// behaviour had before are rows of their own (13 bool, 9 void, 2 float, 1 enum; 21 without
// parameters).
TEST(NativeTable, FactsHoldOverTheRowsTheTableHolds)
{
    EXPECT_EQ(g_cNativeEntry, 1185u);
    std::set<uint64_t> setHash;
    std::map<std::string, int> mapResult;
    int cNoParam = 0, cParamMax = 0, cbBlockMax = 0;
    for (uint32_t i = 0; i < g_cNativeEntry; ++i) {
        const SNativeEntry &entry = g_aNativeEntry[i];
        EXPECT_TRUE(setHash.insert(entry.m_hash).second) << g_apszNativeName[i];
        EXPECT_EQ(entry.m_reserved, 0u);
        ASSERT_NE(entry.m_pSignature, nullptr) << g_apszNativeName[i];
        ++mapResult[ResultKind(splicetype(entry.m_typeResult))];
        const int cParam = entry.m_pSignature->m_cParam;
        cNoParam += cParam == 0;
        EXPECT_EQ(cParam == 0, entry.m_pSignature->m_aParam == nullptr);
        cParamMax = std::max(cParamMax, cParam);
        cbBlockMax = std::max(cbBlockMax, CbSpliceArgBlock(splicetype(entry.m_typeResult), entry.m_pSignature, nullptr));
    }
    const std::map<std::string, int> mapExpected = {
        {"void", 357},      {"bool", 242},       {"class", 171},      {"float", 103},        {"enum", 95},
        {"int", 60},        {"Vector", 30},      {"id", 25},          {"Point", 18},         {"list class", 18},
        {"Struct", 12},     {"MATRIX", 11},      {"list enum", 9},    {"CSysTime", 7},       {"string", 6},
        {"list Struct", 5}, {"list int", 4},     {"SRgba", 3},        {"list float", 2},     {"CLm", 2},
        {"list id", 2},     {"Variant", 2},      {"CClq", 1}};
    EXPECT_EQ(mapResult, mapExpected);
    EXPECT_EQ(cNoParam, 503);
    EXPECT_EQ(cParamMax, 15);
    EXPECT_EQ(cbBlockMax, 196);
}

std::vector<int32_t> Offsets(const char *pszName)
{
    const SNativeEntry &entry = Entry(pszName);
    std::vector<int32_t> aryib(size_t(entry.m_pSignature ? entry.m_pSignature->m_cParam : 0));
    CbSpliceArgBlock(splicetype(entry.m_typeResult), entry.m_pSignature, aryib.data());
    return aryib;
}

TEST(NativeTable, ArgumentsSitAtTheirTypesAlignment)
{
    // A Vector result with (float, float, float, Vector x 4); a Point result with
    // (Point, Point, float); a float result with a CLm and a float.
    EXPECT_EQ(Offsets("vecspring"), (std::vector<int32_t>{16, 20, 24, 32, 48, 64, 80}));
    EXPECT_EQ(Offsets("poslerp"), (std::vector<int32_t>{16, 32, 48}));
    EXPECT_EQ(Offsets("glimitlm"), (std::vector<int32_t>{16, 32}));
    EXPECT_EQ(Offsets("matinvert"), (std::vector<int32_t>{64}));
}

TEST(NativeTable, SharedThunksKeepTheirOwnNamesAndSignatures)
{
    const SNativeEntry &vec = Entry("vecmirror"), &pos = Entry("posmirror");
    EXPECT_EQ(vec.m_pfnThunk, pos.m_pfnThunk);
    EXPECT_NE(vec.m_pSignature, pos.m_pSignature);
    EXPECT_NE(vec.m_typeResult, pos.m_typeResult);
    // Unbuilt families have entries without thunks.
    EXPECT_EQ(Entry("vecballistic").m_pfnThunk, nullptr);
}

// Runs a native's thunk on a block; the block's first bytes hold the result.
struct alignas(16) SBlock
{
    uint8_t ab[256] = {};
    template <class T> void Set(int ib, T t) { std::memcpy(ab + ib, &t, sizeof(T)); }
    template <class T> T Get(int ib) const
    {
        T t;
        std::memcpy(&t, ab + ib, sizeof(T));
        return t;
    }
};

void RunNative(const char *pszName, SBlock *pblock, uint32_t grf)
{
    const SNativeEntry &entry = Entry(pszName);
    ASSERT_NE(entry.m_pfnThunk, nullptr) << pszName;
    entry.m_pfnThunk(nullptr, pblock->ab, grf);
}

int32_t IntOfInt(const char *pszName, int32_t n)
{
    SBlock block;
    block.Set(4, n);
    RunNative(pszName, &block, 1);
    return block.Get<int32_t>(0);
}

int32_t IntOfFloat(const char *pszName, float g)
{
    SBlock block;
    block.Set(4, g);
    RunNative(pszName, &block, 1);
    return block.Get<int32_t>(0);
}

TEST(ScalarNatives, IntegerHelpersHaveNoUndefinedCases)
{
    const struct
    {
        const char *pszName;
        int32_t n;
        int32_t nExpected;
    } acase[] = {{"nabs", INT_MIN, INT_MIN}, {"nabs", -5, 5}, {"nsign", 0, 1},   {"nsign", -3, -1},
                 {"nlog", 0, -1},           {"nlog", 1, 0},   {"nlog", -1, 31}, {"nlog", 0x400, 10}};
    for (const auto &c : acase)
        EXPECT_EQ(IntOfInt(c.pszName, c.n), c.nExpected) << c.pszName << " " << c.n;

    const struct
    {
        const char *pszName;
        int32_t n1, n2, nExpected;
    } acase2[] = {{"nmodpositive", -7, 3, 2}, {"nmodpositive", 7, 3, 1},      {"nmodpositive", 7, 0, 0},
                  {"nmodpositive", INT_MIN, -1, 0}, {"nbitshiftleft", 1, 33, 2}, {"nxor", 6, 3, 5}};
    for (const auto &c : acase2) {
        SBlock block;
        block.Set(4, c.n1);
        block.Set(8, c.n2);
        RunNative(c.pszName, &block, 3);
        EXPECT_EQ(block.Get<int32_t>(0), c.nExpected) << c.pszName << " " << c.n1 << " " << c.n2;
    }
}

TEST(ScalarNatives, FloatToIntRoundsByModeAndGivesIntMinOutOfRange)
{
    const struct
    {
        float g;
        int32_t nFloor, nCeiling, nTruncate, nRound;
    } acase[] = {{-0.5f, -1, 0, 0, 0},
                 {-2.5f, -3, -2, -2, -2},
                 {2.5f, 2, 3, 2, 3},
                 {3e9f, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                 {-3e9f, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                 {NAN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}};
    for (const auto &c : acase) {
        EXPECT_EQ(IntOfFloat("nfloor", c.g), c.nFloor) << c.g;
        EXPECT_EQ(IntOfFloat("nceiling", c.g), c.nCeiling) << c.g;
        EXPECT_EQ(IntOfFloat("ntruncate", c.g), c.nTruncate) << c.g;
        EXPECT_EQ(IntOfFloat("nround", c.g), c.nRound) << c.g;
    }
}

float FloatOf3(const char *pszName, float a, float b, float c)
{
    SBlock block;
    block.Set(4, a);
    block.Set(8, b);
    block.Set(12, c);
    RunNative(pszName, &block, 7);
    return block.Get<float>(0);
}

TEST(MathNatives, ClampAndSignFollowTheirComparisonOrder)
{
    EXPECT_EQ(FloatOf3("gclamp", NAN, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(FloatOf3("gclamp", 5.0f, 3.0f, 1.0f), 1.0f);
    EXPECT_EQ(FloatOf3("gclamp", 2.0f, 3.0f, 1.0f), 3.0f);
    EXPECT_EQ(FloatOf3("gclamp", 0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(FloatOf3("gsign", -0.0f, 0, 0), 1.0f);
    EXPECT_EQ(FloatOf3("gsign", NAN, 0, 0), -1.0f);
    EXPECT_EQ(FloatOf3("radfromdeg", 180.0f, 0, 0), 3.1415930f);
}

TEST(MathNatives, OmittedPointDefaultsToTheOrigin)
{
    SBlock block;
    block.Set(16, SVec4{3.0f, 4.0f, 12.0f, 1.0f});
    block.Set(32, SVec4{9.0f, 9.0f, 9.0f, 9.0f});
    RunNative("sdistpos", &block, 1);
    EXPECT_FLOAT_EQ(block.Get<float>(0), 13.0f);
    const SVec4 pos2 = block.Get<SVec4>(32);
    EXPECT_EQ(pos2.x + pos2.y + pos2.z + pos2.w, 0.0f); // the default shows in the block
    RunNative("slength", &block, 1);
    EXPECT_FLOAT_EQ(block.Get<float>(0), 13.0f);
}

TEST(VectorNatives, LaneRulesOfMirrorFlattenAndLerp)
{
    SBlock block;
    block.Set(16, SVec4{1.0f, 2.0f, 3.0f, 4.0f});
    RunNative("vecmirror", &block, 1);
    SVec4 v = block.Get<SVec4>(0);
    EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{1, -2, 3, 0}));
    RunNative("vecxy", &block, 1);
    v = block.Get<SVec4>(0);
    EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{1, 2, 0, 4}));
    block.Set(32, SVec4{3.0f, 2.0f, 3.0f, 4.0f});
    block.Set(48, 2.0f); // extrapolates
    RunNative("poslerp", &block, 7);
    EXPECT_EQ(block.Get<SVec4>(0).x, 5.0f);
}

TEST(VectorNatives, SingularMatrixInvertsToTheIdentity)
{
    SBlock block; // the zero matrix at 64
    RunNative("matinvert", &block, 1);
    const SXform m = block.Get<SXform>(0);
    EXPECT_EQ(std::memcmp(&m, &g_xformIdentity, sizeof(m)), 0);
    SXform mt = g_xformIdentity;
    mt.row[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    block.Set(64, mt);
    RunNative("mattrans", &block, 1);
    const SXform t = block.Get<SXform>(0);
    EXPECT_EQ((std::vector<float>{t.row[0].w, t.row[1].w, t.row[2].w, t.row[3].w}),
              (std::vector<float>{1, 2, 3, 1}));
}

TEST(MathNatives, RandomNativesDrawFromTheGlobalGeneratorAsStated)
{
    // Each call draws exactly one output, also for an empty range; a reversed range draws
    // nothing and gives 0.
    const struct
    {
        const char *pszName;
        bool fInt;
        float a, b;
        int cDraw;
    } acase[] = {{"nrandinrange", true, 5, 5, 1}, {"nrandinrange", true, 5, 4, 0},
                 {"grandinrange", false, 1, 1, 1}, {"grandinrange", false, 2, 1, 0}};
    for (const auto &c : acase) {
        CIsaac isaacSaved = IsaacGlobal();
        CIsaac isaacExpected = isaacSaved;
        for (int i = 0; i < c.cDraw; ++i)
            isaacExpected.NextU32();
        SBlock block;
        if (c.fInt) {
            block.Set(4, int32_t(c.a));
            block.Set(8, int32_t(c.b));
        } else {
            block.Set(4, c.a);
            block.Set(8, c.b);
        }
        RunNative(c.pszName, &block, 3);
        const float g = c.fInt ? float(block.Get<int32_t>(0)) : block.Get<float>(0);
        EXPECT_EQ(g, c.cDraw ? c.a : 0.0f) << c.pszName << " " << c.a << " " << c.b;
        EXPECT_EQ(IsaacGlobal().NextU32(), isaacExpected.NextU32()) << c.pszName;
        IsaacGlobal() = isaacSaved;
    }
    // The full int range has a modulus of 0 and still gives a defined value.
    CIsaac isaacSaved = IsaacGlobal();
    const uint32_t u = CIsaac(isaacSaved).NextU32();
    SBlock block;
    block.Set(4, INT_MIN);
    block.Set(8, INT_MAX);
    RunNative("nrandinrange", &block, 3);
    EXPECT_EQ(uint32_t(block.Get<int32_t>(0)), uint32_t(INT_MIN) + u);
    IsaacGlobal() = isaacSaved;
    // The same state gives the same draws.
    float ag[2];
    for (float &g : ag) {
        IsaacGlobal() = isaacSaved;
        block.Set(4, -1.0f);
        block.Set(8, 1.0f);
        RunNative("grandinrange", &block, 3);
        g = block.Get<float>(0);
    }
    EXPECT_EQ(ag[0], ag[1]);
    IsaacGlobal() = isaacSaved;
}

CSpliceList *PListOfFloats(std::initializer_list<float> ag)
{
    CSpliceList *plist = PNativeListNew(kVarkFloat, int64_t(ag.size()), ag.begin());
    plist->Retain();
    return plist;
}

TEST(MathNatives, ListNativesHandleShortAndEmptyLists)
{
    // irandweighted: no positive total gives -1; a single positive weight is always chosen.
    const struct
    {
        std::initializer_list<float> ag;
        int32_t n;
    } acaseWeight[] = {{{0.0f, 0.0f}, -1}, {{0.0f, 5.0f}, 1}, {{}, -1}, {{-1.0f, 2.0f}, 1}};
    for (const auto &c : acaseWeight) {
        SBlock block;
        CSpliceList *plist = PListOfFloats(c.ag);
        block.Set(8, plist);
        RunNative("irandweighted", &block, 1);
        EXPECT_EQ(block.Get<int32_t>(0), c.n);
        plist->Release();
    }
    // gevaluatekeys uses the shorter list; a single pair gives its value everywhere.
    const struct
    {
        std::initializer_list<float> agDomain, agRange;
        float g, gExpected;
    } acaseKeys[] = {{{0, 10, 20}, {0, 100}, 15.0f, 100.0f}, {{0, 10, 20}, {0, 100, 300}, 15.0f, 200.0f},
                     {{5}, {7, 9}, -3.0f, 7.0f},               {{}, {1}, 2.0f, 0.0f},
                     {{0, 10}, {1, 2}, -5.0f, 1.0f},           {{0, 10}, {1, 2}, 50.0f, 2.0f}};
    for (const auto &c : acaseKeys) {
        SBlock block;
        CSpliceList *plistDomain = PListOfFloats(c.agDomain), *plistRange = PListOfFloats(c.agRange);
        block.Set(8, plistDomain);
        block.Set(16, plistRange);
        block.Set(24, c.g);
        RunNative("gevaluatekeys", &block, 7);
        EXPECT_FLOAT_EQ(block.Get<float>(0), c.gExpected) << c.g;
        plistDomain->Release();
        plistRange->Release();
    }
    // No real root still gives a list.
    SBlock block;
    block.Set(16, 1.0f);
    RunNative("lgquadraticroots", &block, 7);
    CSpliceList *plist = block.Get<CSpliceList *>(0);
    ASSERT_NE(plist, nullptr);
    EXPECT_EQ(plist->count, 0);
    plist->Release();
}

TEST(MathNatives, RemapsAndAnglesFollowTheirEdgeRules)
{
    const struct
    {
        const char *pszName;
        SRemap mr;
        float g, gExpected;
    } acaseMap[] = {{"gmap", {2, 2, 10, 20}, 2.0f, 10.0f},   {"gmap", {2, 2, 10, 20}, 2.5f, 20.0f},
                    {"gmap", {0, 10, 0, 100}, 5.0f, 50.0f},  {"gmapabs", {0, 10, 0, 100}, -5.0f, -50.0f},
                    {"gmapsmooth", {0, 1, 0, 1}, 0.5f, 0.5f}, {"gmapsmooth", {0, 1, 0, 1}, 2.0f, 1.0f}};
    for (const auto &c : acaseMap) {
        SBlock block;
        block.Set(4, c.mr);
        block.Set(20, c.g);
        RunNative(c.pszName, &block, 3);
        EXPECT_FLOAT_EQ(block.Get<float>(0), c.gExpected) << c.pszName << " " << c.g;
    }
    const struct
    {
        const char *pszName;
        SVec4 vec;
        float gExpected;
    } acaseAngle[] = {{"radtilt", {0, 0, 1, 0}, 1.5707964f}, {"radpan", {0, 1, 0, 0}, 1.5707964f}};
    for (const auto &c : acaseAngle) {
        SBlock block;
        block.Set(16, c.vec);
        RunNative(c.pszName, &block, 1);
        EXPECT_FLOAT_EQ(block.Get<float>(0), c.gExpected) << c.pszName;
    }
    // rgbalerp clamps the fraction (NaN counts as 0).
    for (const float u : {2.0f, -1.0f, NAN, 0.5f}) {
        SBlock block;
        block.Set(4, SRgba{10, 20, 30, 40});
        block.Set(8, SRgba{110, 120, 131, 240});
        block.Set(12, u);
        RunNative("rgbalerp", &block, 7);
        const SRgba rgba = block.Get<SRgba>(0);
        const uint8_t rExpected = u == 2.0f ? 110 : u == 0.5f ? 60 : 10;
        EXPECT_EQ(rgba.r, rExpected) << u;
        if (u == 0.5f) {
            EXPECT_EQ(rgba.b, 80); // 80.5 truncated
        }
    }
}

TEST(VectorNatives, MatrixBuildersLeaveTheTranslationRowAsStated)
{
    SBlock block;
    block.Set(64, SVec4{1, 2, 3, 1});
    block.Set(80, SVec4{5, 2, 3, 1});
    RunNative("matlookat", &block, 3);
    SXform m = block.Get<SXform>(0);
    EXPECT_EQ((std::vector<float>{m.row[3].x, m.row[3].y, m.row[3].z, m.row[3].w}), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(m.row[0].x, 1.0f); // forward along +x
    const SVec4 up = block.Get<SVec4>(96);
    EXPECT_EQ(up.z, 1.0f); // the omitted up vector shows in the block

    // Rotation blending: 0 gives the first rotation, 1 the second, translations dropped.
    SBlock blockInterp;
    SXform mat1 = g_xformIdentity, mat2;
    mat1.row[3] = {4, 5, 6, 1};
    SXform::FromAxisAngle(mat2, g_vecZAxis, 1.0f);
    blockInterp.Set(64, mat1);
    blockInterp.Set(128, mat2);
    for (const float u : {0.0f, 1.0f}) {
        blockInterp.Set(192, u);
        RunNative("matinterpolaterotate", &blockInterp, 7);
        const SXform r = blockInterp.Get<SXform>(0);
        const SXform &want = u == 0.0f ? g_xformIdentity : mat2;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r.row[i].x, want.row[i].x, 1e-5f) << u;
            EXPECT_NEAR(r.row[i].y, want.row[i].y, 1e-5f) << u;
        }
        EXPECT_EQ(r.row[3].x + r.row[3].y + r.row[3].z, 0.0f);
    }
}

TEST(VectorNatives, ClosestPointsClampAndFallBackOnDegenerateLines)
{
    const struct
    {
        const char *pszName;
        SVec4 pos, a, b;
        float xExpected;
    } acase[] = {{"posclosestonlinesegment", {5, 1, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}, 2.0f},
                 {"posclosestonline", {5, 1, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}, 5.0f},
                 {"posclosestonline", {5, 1, 0, 1}, {3, 0, 0, 1}, {3, 0, 0, 1}, 3.0f}};
    for (const auto &c : acase) {
        SBlock block;
        block.Set(16, c.pos);
        block.Set(32, c.a);
        block.Set(48, c.b);
        RunNative(c.pszName, &block, 7);
        EXPECT_FLOAT_EQ(block.Get<SVec4>(0).x, c.xExpected) << c.pszName;
    }
    SBlock block; // a segment that misses the sphere
    block.Set(16, SVec4{0, 0, 0, 1});
    block.Set(32, SVec4{1, 0, 0, 1});
    block.Set(48, SVec4{0, 5, 0, 1});
    block.Set(64, 1.0f);
    RunNative("lmsegmentsphere", &block, 15);
    EXPECT_EQ(block.Get<SVec4>(0).x, FLT_MAX);
}

TEST(ScalarNatives, OidListHashReadsTheIdsInOrder)
{
    SBlock block;
    EXPECT_EQ(IntOfInt("nhashoidlist", 0), 0); // a nil list
    const uint64_t aoid[2] = {1, 2}, aoidSwapped[2] = {2, 1};
    int32_t an[2];
    for (int i = 0; i < 2; ++i) {
        CSpliceList *plist = PNativeListNew(kVarkOid, 2, i ? aoidSwapped : aoid);
        plist->Retain();
        block.Set(8, plist);
        RunNative("nhashoidlist", &block, 1);
        an[i] = block.Get<int32_t>(0);
        plist->Release();
    }
    EXPECT_NE(an[0], an[1]);
    EXPECT_NE(an[0], 0);
}

TEST(InertNatives, OmittedDefaultsShowInTheBlock)
{
    SBlock block;
    block.Set(0, int32_t(7));
    block.Set(4, int32_t(7));
    RunNative("takescreenshot", &block, 0);
    EXPECT_EQ(block.Get<int32_t>(0), 1);
    EXPECT_EQ(block.Get<int32_t>(4), 0);
    RunNative("devframecapture", &block, 1);
    EXPECT_EQ(block.Get<int32_t>(4), 1);
    EXPECT_EQ(block.Get<int32_t>(8), 1);
    EXPECT_EQ(block.Get<uint64_t>(16), uint64_t(HashName("rgb")));
    block.Set(0, true);
    RunNative("printenv", &block, 0);
    EXPECT_FALSE(block.Get<bool>(0));
    RunNative("bokforced", &block, 0);
    EXPECT_EQ(block.Get<int32_t>(0), -1);
    RunNative("fissagewindmodeenabled", &block, 0);
    EXPECT_TRUE(block.Get<bool>(0));
}


// Runs a native whose arguments are given in order and whose result is a struct; answers the
// struct's fields as floats (a bool field reads as 0 or 1).
std::vector<float> StructFields(const char *pszName, const std::vector<std::vector<uint8_t>> &aryarg)
{
    SBlock block;
    const std::vector<int32_t> aryib = Offsets(pszName);
    for (size_t i = 0; i < aryarg.size() && i < aryib.size(); ++i)
        std::memcpy(block.ab + aryib[i], aryarg[i].data(), aryarg[i].size());
    RunNative(pszName, &block, (1u << aryarg.size()) - 1);
    CSpliceStruct *pstruct = block.Get<CSpliceStruct *>(0);
    std::vector<float> ag;
    if (!pstruct)
        return ag;
    int aib[kcSpliceStructFieldMax];
    pstruct->GetFieldOffsets(aib);
    for (int i = 0; i < pstruct->fieldCount; ++i) {
        const uint8_t *pb = static_cast<const uint8_t *>(pstruct->data) + aib[i];
        const int cFloat = pstruct->fieldKinds[i] == kVarkBool ? 0 : VarkSize(pstruct->fieldKinds[i]) / 4;
        if (cFloat == 0)
            ag.push_back(*pb ? 1.0f : 0.0f);
        for (int k = 0; k < cFloat && k < 3; ++k) {
            float g;
            std::memcpy(&g, pb + 4 * k, sizeof(g));
            ag.push_back(g);
        }
    }
    pstruct->Release();
    return ag;
}

template <class T> std::vector<uint8_t> Arg(const T &t)
{
    std::vector<uint8_t> ab(sizeof(T));
    std::memcpy(ab.data(), &t, sizeof(T));
    return ab;
}

void ExpectNear(const std::vector<float> &ag, const std::vector<float> &agExpected, const char *pszCase)
{
    ASSERT_EQ(ag.size(), agExpected.size()) << pszCase;
    for (size_t i = 0; i < ag.size(); ++i)
        EXPECT_NEAR(ag[i], agExpected[i], 1e-4f) << pszCase << " field " << i;
}

TEST(GeometryNatives, StructResultsHoldTheirFieldsInLayoutOrder)
{
    const SVec4 o = {0, 0, 0, 1}, x2 = {2, 0, 0, 1};
    const float r1 = 1.0f;
    SXform matRot = g_xformIdentity; // a quarter turn about z
    matRot.row[0] = {0, 1, 0, 0};
    matRot.row[1] = {-1, 0, 0, 0};
    matRot.row[3] = {5, 6, 7, 1};
    const struct
    {
        const char *pszName;
        const char *pszNative;
        std::vector<std::vector<uint8_t>> aryarg;
        std::vector<float> agExpected;
    } acase[] = {
        // Segments crossing above each other: the same parameters in both forms.
        {"Crossing", "segclosest", {Arg(o), Arg(x2), Arg(SVec4{1, -1, 3, 1}), Arg(SVec4{1, 1, 3, 1})}, {0.5f, 0.5f, 3}},
        {"CrossingXy", "segclosestxy", {Arg(o), Arg(x2), Arg(SVec4{1, -1, 3, 1}), Arg(SVec4{1, 1, 3, 1})}, {0.5f, 0.5f, 3}},
        // A sloping segment: the ground-plane crossing, measured in three dimensions.
        {"SlopeXy", "segclosestxy", {Arg(o), Arg(x2), Arg(SVec4{0, -1, 4, 1}), Arg(SVec4{2, 1, 0, 1})}, {0.5f, 0.5f, 2}},
        // A point crossing a still circle of radius 1 from x = -3 to 3 is inside from 1/3 to 2/3.
        {"CircleHit", "hitmovingcircle", {Arg(o), Arg(o), Arg(r1), Arg(r1), Arg(SVec4{-3, 0, 9, 1}), Arg(SVec4{3, 0, -9, 1})},
         {1, 1.0f / 3.0f, 2.0f / 3.0f}},
        {"CircleMiss", "hitmovingcircle", {Arg(o), Arg(o), Arg(r1), Arg(r1), Arg(SVec4{-3, 5, 0, 1}), Arg(SVec4{3, 5, 0, 1})},
         {0, 0, 0}},
        // The rotation alone, as angle and unit axis.
        {"AxisAngle", "rotradfrommat", {Arg(matRot)}, {float(M_PI / 2), 0, 0, 1}},
        // A straight path passing the point at distance 1 after 5 seconds.
        {"Trajectory", "trajclosest", {Arg(o), Arg(SVec4{-5, 1, 0, 1}), Arg(SVec4{1, 0, 0, 0}), Arg(SVec4{})},
         {0, 1, 0, 1, 5}},
    };
    for (const auto &c : acase)
        ExpectNear(StructFields(c.pszNative, c.aryarg), c.agExpected, c.pszName);
}

TEST(GeometryNatives, MatrixConversionEndsWithTheAffineColumn)
{
    SBlock block;
    SXform mat;
    for (int i = 0; i < 4; ++i)
        mat.row[i] = {float(i), float(i + 1), float(i + 2), 7.0f};
    const std::vector<int32_t> aryib = Offsets("matconvert");
    ASSERT_EQ(aryib.size(), 3u);
    block.Set(aryib[2], mat); // both objects null: world space on both sides
    RunNative("matconvert", &block, 7);
    const SXform out = block.Get<SXform>(0);
    EXPECT_EQ((std::vector<float>{out.row[0].w, out.row[1].w, out.row[2].w, out.row[3].w}),
              (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(out.row[3].x, 3.0f);
}

} // namespace
