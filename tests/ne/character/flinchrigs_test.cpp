#include "ne/anim/animation.h"
#include "ne/character/flinchrigs.h"
#include "ne/core/hashname.h"
#include "ne/math/quat.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/world/objectdirectory.h"
#include "tests/support/worldobjects.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr uint64_t khashNone = ~uint64_t(0);

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

TEST(FlinchRigs, CategoryLatch)
{
    SFlinchRigs rigs;
    const struct
    {
        bool fBegin;
        int32_t category;
        int32_t iAfter;
    } kaStep[] = {{true, 2, -1},  {true, -1, -1}, {true, 0, 0}, {true, 1, 0},
                  {false, 0, -1}, {true, 1, 1},   {true, 2, 1}};
    for (const auto &step : kaStep) {
        if (step.fBegin)
            SFlinchRigs::BeginCategory(rigs, step.category);
        else
            SFlinchRigs::EndCategory(rigs);
        EXPECT_EQ(rigs.iCategory, step.iAfter) << step.fBegin << " " << step.category;
    }
}

// A character-like solid object whose definition table holds a seven-parameter main animation,
// a four-parameter side animation and a definition of another class; a reference object below
// it, turned a quarter about z, and a second one, unturned.
struct SFlinchFixture : SProxyWorldFixture
{
    SFlinchFixture()
    {
        m_pdataMain = PDefinition<SAnimationData>(kcidAnimationData, H("flinch_main"));
        m_pdataMain->ahashParam = m_ahashMain;
        m_pdataMain->cParam = 7;
        m_pdataSide = PDefinition<SAnimationData>(kcidAnimationData, H("flinch_side"));
        m_pdataSide->ahashParam = m_ahashSide;
        m_pdataSide->cParam = 4;
        SLoData *pdataOther = PDefinition<SLoData>(kcidXoData, H("not_an_animation"));
        m_apslot[0] = m_pdataMain;
        m_apslot[1] = m_pdataSide;
        m_apslot[2] = pdataOther;
        for (int i = 0; i < 3; ++i)
            m_aentry[i] = {int64_t(static_cast<SLoData *>(m_apslot[i])->m_nameid), &m_apslot[i]};
        std::sort(m_aentry, m_aentry + 3, [](const auto &a, const auto &b) { return a.hash < b.hash; });
        m_dir.m_aentry = m_aentry;
        m_dir.m_c = 3;

        auto *pdataOwner = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
        pdataOwner->m_nameid = H("npc");
        pdataOwner->m_pdirDefinitions = &m_dir;
        // Placed by one file of world content, as objects are.
        CProxyFile *pnode = PNode(H("scene"), nullptr);
        m_pxoOwner = static_cast<CXo *>(PLoSpawnComplete(pdataOwner, pnode, nullptr, nullptr));
        m_aploTop.push_back(m_pxoOwner);
        m_pxoRef = static_cast<CXo *>(PSpawn(kcidXoData, H("ref_turned"), m_pxoOwner, pnode));
        m_pxoRef->SetPosRotLocal(SVec4{0, 0, 0, 0}, QuatFromAxisAngle(g_vecZAxis, 1.5707964f));
        PSpawn(kcidXoData, H("ref_plain"), m_pxoOwner, pnode);

        m_rigs.pOwner = m_pxoOwner;
        for (SFlinchRigSet &set : m_rigs.aSet) {
            set.main = Rig(H("ref_turned"), H("flinch_main"), m_ahashMain);
            set.sideAbove = Rig(H("ref_turned"), H("flinch_side"), m_ahashSideSlots);
            set.sideBelow = Rig(H("ref_plain"), H("flinch_side"), m_ahashSideSlots);
        }
    }

    template <class T> T *PDefinition(int32_t cid, uint64_t nameid)
    {
        T *pdata = static_cast<T *>(PvCreateClassInstance(cid, nullptr));
        pdata->m_nameid = nameid;
        SLoData::AddRef(pdata); // the table's hold, for the whole test
        m_apdata.push_back(pdata);
        return pdata;
    }

    static SFlinchRig Rig(uint64_t hashRef, uint64_t hashAnim, const uint64_t (&ahash)[kcFlinchParam])
    {
        SFlinchRig rig = {hashRef, hashAnim, {}};
        std::copy(ahash, ahash + kcFlinchParam, rig.aHashParam);
        return rig;
    }

    // The spawned animations, in spawn order.
    CAnimation *PAnim(int i) const { return static_cast<CAnimation *>(m_aref.m_pv[i]); }

    // Main parameters: slot i's name at index i, except slot 7 (none).
    uint64_t m_ahashMain[kcFlinchParam] = {H("c"),  H("xn"), H("xp"), H("zn"),
                                           H("zp"), H("yn"), H("yp"), khashNone};
    // Side parameters: index 0 the side weight (slot 7), 1 slot 1, 2 slot 2, 3 unused.
    uint64_t m_ahashSide[4] = {H("side"), H("restxp"), H("restxn"), H("spare")};
    uint64_t m_ahashSideSlots[kcFlinchParam] = {khashNone, H("restxp"), H("restxn"), khashNone,
                                                khashNone, khashNone,   khashNone,   H("side")};
    SAnimationData *m_pdataMain;
    SAnimationData *m_pdataSide;
    SLoadable *m_apslot[3];
    SObjectDirectoryEntry m_aentry[3];
    CObjectDirectory m_dir;
    CXo *m_pxoOwner;
    CXo *m_pxoRef;
    SFlinchRigs m_rigs;
    CRefAry<CLo> m_aref;
};

} // namespace

TEST_F(SFlinchFixture, PlaySpawnsBothAnimationsUnderTheOwnerWithWeightsInTheReferenceFrame)
{
    // World (1, -0.5, 0) is (-0.5, -1, 0) in the turned reference's frame; the event lies above
    // it, on its +y side.
    SFlinchRigs::Play(m_rigs, SVec4{0, 1, 2, 1}, SVec4{1, -0.5f, 0, 0}, &m_aref);
    ASSERT_EQ(m_aref.m_c, 2);
    CAnimation *panimMain = PAnim(0);
    CAnimation *panimSide = PAnim(1);
    EXPECT_EQ(panimMain->PParent(), m_pxoOwner);
    EXPECT_EQ(panimSide->PParent(), m_pxoOwner);
    EXPECT_EQ(panimMain->PData(), m_pdataMain);
    ASSERT_EQ(panimMain->m_aflParam.C(), 7);
    // |d.x| and |d.y| on the negative sides, and the centre 1 - 1.5; their sum is already 1.
    const float aflMain[7] = {-0.5f, 0.5f, 0, 0, 0, 1, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(panimMain->m_aflParam[i], aflMain[i], 1e-5f) << i;

    // The upper side rig shares the reference: mirrored, and d.y < 0 gives no side weight, so
    // the rest goes to the d.x <= 0 slot.
    EXPECT_EQ(panimSide->PData(), m_pdataSide);
    EXPECT_TRUE(panimSide->m_fMirrorRequested);
    ASSERT_EQ(panimSide->m_aflParam.C(), 4);
    EXPECT_NEAR(panimSide->m_aflParam[0], 0.0f, 1e-5f);
    EXPECT_NEAR(panimSide->m_aflParam[2], 1.0f, 1e-5f);

    // Killing an animation clears its slot in the reference array.
    CLo::Destroy(panimMain);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(m_aref.m_pv[0], nullptr);
    EXPECT_FALSE(m_aref.FAllNull());
}

TEST_F(SFlinchFixture, BelowTheReferenceTheSideRigMeasuresInItsOwnReference)
{
    // Below the turned reference and on its -y side (owner +x): the lower rig, unmirrored,
    // measuring in the plain reference, which sees world -y as -y.
    SFlinchRigs::Play(m_rigs, SVec4{1, 0, -2, 1}, SVec4{0, -1, 0, 0}, &m_aref);
    ASSERT_EQ(m_aref.m_c, 2);
    CAnimation *panimSide = PAnim(1);
    EXPECT_FALSE(panimSide->m_fMirrorRequested);
    // Not mirrored and d.y = -1 < 0: the side weight is 1 and nothing is left for the rest.
    EXPECT_NEAR(panimSide->m_aflParam[0], 1.0f, 1e-5f);
    EXPECT_NEAR(panimSide->m_aflParam[2], 0.0f, 1e-5f);
}

TEST_F(SFlinchFixture, NothingSpawnsWithoutADirectionAReferenceOrAnAnimationDefinition)
{
    const struct
    {
        const char *pszCase;
        uint64_t hashRef;
        uint64_t hashAnimMain;
        SVec4 dir;
        int cSpawned;
    } kaCase[] = {
        {"zero direction", H("ref_turned"), H("flinch_main"), SVec4{0, 0, 0, 0}, 0},
        {"missing reference", H("nowhere"), H("flinch_main"), SVec4{1, 0, 0, 0}, 0},
        {"main name absent", H("ref_turned"), H("absent"), SVec4{1, 0, 0, 0}, 1},
        {"main of another class", H("ref_turned"), H("not_an_animation"), SVec4{1, 0, 0, 0}, 1},
    };
    for (const auto &c : kaCase) {
        SFlinchRigs rigs = m_rigs;
        for (SFlinchRigSet &set : rigs.aSet) {
            set.main.hashRef = c.hashRef;
            set.main.hashAnim = c.hashAnimMain;
        }
        CRefAry<CLo> aref;
        SFlinchRigs::Play(rigs, SVec4{0, 1, 2, 1}, c.dir, &aref);
        EXPECT_EQ(aref.m_c, c.cSpawned) << c.pszCase;
    }
    // Without a table nothing spawns at all.
    EXPECT_EQ(m_pxoOwner->PSpawnChildFromDefinition(kcidAnimationData, H("flinch_main"), nullptr), nullptr);
}

TEST_F(SFlinchFixture, AMissingParameterNameSharesIndexZero)
{
    // Slot 6's name is missing from the animation: its weight lands on index 0, where the
    // centre weight (1 - 1 = 0) is then added.
    SFlinchRig rig = m_rigs.aSet[1].main;
    rig.aHashParam[6] = H("missing");
    CFixedAry<int, kcFlinchParam> ai;
    SFlinchRig::ResolveParams(rig, m_pdataMain, &ai);
    EXPECT_EQ(ai.a[6], 0);
    EXPECT_EQ(ai.a[7], 0); // none
    EXPECT_EQ(ai.a[5], 5);
    SFlinchRig::ApplyDirection(rig, m_pxoOwner, SVec4{0, 1, 0, 0}, &m_aref);
    ASSERT_EQ(m_aref.m_c, 1);
    EXPECT_NEAR(PAnim(0)->m_aflParam[0], 1.0f, 1e-5f);
    // Seven values for a four-parameter animation are refused.
    SFlinchRig::ApplySide(m_rigs.aSet[1].sideAbove, m_pxoOwner, SVec4{0.6f, 0.8f, 0, 0}, true, &m_aref);
    ASSERT_EQ(m_aref.m_c, 2);
    EXPECT_NEAR(PAnim(1)->m_aflParam[0], 0.8f, 1e-5f);
    EXPECT_NEAR(PAnim(1)->m_aflParam[1], 0.2f, 1e-5f);
    const float afl[7] = {};
    PAnim(1)->SetParams(7, afl);
    EXPECT_NEAR(PAnim(1)->m_aflParam[1], 0.2f, 1e-5f);
}
