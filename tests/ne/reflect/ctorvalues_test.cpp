#include "ne/core/str.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/ctorvalues.h"
#include "ne/reflect/loadable.h"
#include "ne/render/fx.h"
#include "ne/script/basic.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Classes whose owner defines them with a row in the table; their fields
// follow their base's part.
constexpr int32_t kacidOwnedWithRow[] = {701,  702,  704,  734,  968,  992,  1040, 1062, 1074, 1078, 1079,
                                         1091, 1092, 1093, 1094, 1122, 1151, 1158, 1160, 1163, 1225};

bool FOwned(int32_t cid)
{
    for (int32_t cidOwned : kacidOwnedWithRow) {
        if (cid == cidOwned)
            return true;
    }
    return false;
}

int32_t CidOf(int32_t cid, void *pv)
{
    if (cid <= kcidBasicLast)
        return static_cast<CBasic *>(pv)->ClassId();
    if (cid <= kcidLoadableLast)
        return static_cast<SLoadable *>(pv)->m_cid;
    return static_cast<CFx *>(pv)->ClassId();
}

TEST(CtorValues, TableCoversTheFactoryMadeConstructorsOfEachTree)
{
    int acRow[3] = {};
    for (int i = 0; i < CCtorClass(); ++i) {
        const SCtorClass &cls = CtorClassAt(i);
        ++acRow[cls.cid <= kcidBasicLast ? 0 : cls.cid <= kcidLoadableLast ? 1 : 2];
        // The base whose constructor runs is an ancestor of the class.
        const SClassRecord *prec = g_aclassrec[cls.cid].m_pclassrecParent;
        while (prec && prec->m_cid != cls.cidBase)
            prec = prec->m_pclassrecParent;
        // The camera animation record is built by the spin record's
        // constructor though the class tree places it beside that class.
        EXPECT_TRUE(prec || cls.cid == 1021) << cls.cid << " base " << cls.cidBase;
        EXPECT_NE(g_aclassrec[cls.cid].m_pfnCreate, nullptr) << cls.cid;
    }
    EXPECT_EQ(acRow[0], 138);
    EXPECT_EQ(acRow[1], 466);
    EXPECT_EQ(acRow[2], 5);
    EXPECT_EQ(PCtorClass(2), nullptr);     // CLo has a constructor of its own
    EXPECT_EQ(PCtorClass(99999), nullptr); // outside every tree
}

// Every class of the table comes out of its factory as itself, aligned 16,
// with its own fields at their initial values.
TEST(CtorValues, EveryTableClassStartsWithItsConstructorsValues)
{
    for (int i = 0; i < CCtorClass(); ++i) {
        const SCtorClass &cls = CtorClassAt(i);
        const SClassRecord &rec = g_aclassrec[cls.cid];
        void *pv = rec.m_pfnCreate(nullptr);
        ASSERT_NE(pv, nullptr) << cls.cid;
        EXPECT_EQ(CidOf(cls.cid, pv), cls.cid);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pv) % 16, 0u) << cls.cid;
        uint32_t cbOwn = CbCtorFields(cls.cid);
        uint32_t ibOwn = FOwned(cls.cid) ? g_aclassrec[cls.cidBase].m_cbInstance : rec.m_cbInstance - cbOwn;
        ASSERT_LE(ibOwn + cbOwn, rec.m_cbInstance + 15) << cls.cid;
        EXPECT_TRUE(FCtorValuesMatch(cls.cid, static_cast<unsigned char *>(pv) + ibOwn)) << cls.cid;
        rec.m_pfnDestroy(pv);
    }
}

template <class T> T At(const unsigned char *pb, uint32_t ib)
{
    T t;
    std::memcpy(&t, pb + ib, sizeof t);
    return t;
}

const unsigned char *PbOwn(void *pv, int32_t cid)
{
    return static_cast<unsigned char *>(pv) + g_aclassrec[cid].m_cbInstance - CbCtorFields(cid);
}

// A few classes read field by field, as their owners will name them.
TEST(CtorValues, FieldsReadBackInDeclarationOrder)
{
    void *pv = PvCreateClassInstance(348, nullptr); // CBoidFactory
    ASSERT_NE(pv, nullptr);
    const unsigned char *pb = PbOwn(pv, 348);
    EXPECT_EQ(At<int64_t>(pb, 0), 0);
    for (uint32_t ib : {8u, 16u, 24u})
        EXPECT_EQ(At<int64_t>(pb, ib), -1);
    const float agExpected[] = {1.0f,   2.0f,    10.0f,  1.0f,   -0.5f, 200.0f,
                                400.0f, 1000.0f, 200.0f, 400.0f, 800.0f};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(At<float>(pb, 32 + 4 * i), agExpected[i]) << i;
    g_aclassrec[348].m_pfnDestroy(pv);

    pv = PvCreateClassInstance(1091, nullptr); // SConversationData
    ASSERT_NE(pv, nullptr);
    pb = PbOwn(pv, 1091);
    EXPECT_EQ(At<int32_t>(pb, 0), 2);
    EXPECT_EQ(At<int64_t>(pb, 8), -1);
    EXPECT_EQ(At<int64_t>(pb, 16), -1);
    EXPECT_EQ(At<float>(pb, 24), 1.0f);
    EXPECT_EQ(At<float>(pb, 28), 3.40282347e+38f);
    g_aclassrec[1091].m_pfnDestroy(pv);

    pv = PvCreateClassInstance(256, nullptr); // CLocus: the stamp starts at "never"
    ASSERT_NE(pv, nullptr);
    pb = PbOwn(pv, 256);
    EXPECT_EQ(At<float>(pb, 0), 250.0f);
    EXPECT_EQ(At<int32_t>(pb, 4), 1);
    EXPECT_EQ(At<float>(pb, 12), -1.0f);
    EXPECT_EQ(At<int32_t>(pb, 20), -14400);
    g_aclassrec[256].m_pfnDestroy(pv);
}

// Classes that add nothing are their base's object with another id.
TEST(CtorValues, ClassWithoutFieldsHasItsBasesSize)
{
    const SCtorClass *pcls = PCtorClass(17); // CStepSwap
    ASSERT_NE(pcls, nullptr);
    EXPECT_EQ(pcls->cfield, 0);
    EXPECT_EQ(g_aclassrec[17].m_cbInstance, g_aclassrec[pcls->cidBase].m_cbInstance);
}

struct SOwnedStrCase
{
    int32_t cid;
    uint32_t aibStr[2];
    int cStr;
};

// A generated class's destroy function releases the strings its fields own,
// as its owner's destructor will: a counted text held there loses that hold.
TEST(CtorValues, DestroyReleasesTheStringsAClassOwns)
{
    constexpr SOwnedStrCase s_acase[] = {
        {1041, {0, 0}, 1},  // SDebugMenuCommandData
        {1043, {0, 0}, 1},  // STesterLoadoutData
        {1123, {16, 0}, 1}, // SPolycutConfigData, after its list
        {717, {0, 0}, 1},   // SPolycutManifestData
        {718, {0, 8}, 2},   // SMovieManifestData
        {228, {0, 0}, 1},   // CDebugTextLabel
    };
    for (const SOwnedStrCase &c : s_acase) {
        CStr str("held text");
        void *pv = g_aclassrec[c.cid].m_pfnCreate(nullptr);
        ASSERT_NE(pv, nullptr) << c.cid;
        auto *pb = const_cast<unsigned char *>(PbOwn(pv, c.cid));
        for (int i = 0; i < c.cStr; ++i)
            *reinterpret_cast<CStr *>(pb + c.aibStr[i]) = str;
        EXPECT_EQ(str.CRef(), 1 + c.cStr) << c.cid;
        g_aclassrec[c.cid].m_pfnDestroy(pv);
        EXPECT_EQ(str.CRef(), 1) << c.cid;
    }
}

} // namespace
