#include "ne/anim/modelskeleton.h"
#include "ne/core/hashname.h"
#include "ne/math/quat.h"
#include "ne/object/jointthunk.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/object/swaprequest.h"
#include "ne/phys/physshape.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "tests/support/soundinfo.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundplay.h"
#include "ne/sound/rumblesound.h"
#include "extern/standin/soundengine/soundengine.h"
#include "tests/support/worldobjects.h"
#include "tests/support/xformexpect.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

SXform XformAt(float x, float y, float z)
{
    SXform mat = g_xformIdentity;
    mat.row[3] = SVec4{x, y, z, 1};
    return mat;
}

// Two bones: "hip" 1 up from the object, "hand" 2 along x from the hip, which is the
// skeleton's reference bone.
struct SSkeletonFixture : SWorldObjectsFixture
{
    SSkeletonFixture()
    {
        m_ahash[0] = uint64_t(HashName("hip"));
        m_ahash[1] = uint64_t(HashName("hand"));
        m_axform[0] = XformAt(0, 0, 1);
        m_axform[1] = XformAt(2, 0, 1);
        m_skel.m_cBone = 2;
        m_skel.m_iBoneReference = 1;
        m_skel.m_aiBoneParent = m_aiParent;
        m_skel.m_axformRest = m_axform;
        m_skel.m_ahashBone = m_ahash;
    }

    CSo *PSpawnSkeletal(uint64_t nameid, CLo *ploParent = nullptr)
    {
        SSoData *pdata = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
        pdata->m_nameid = nameid;
        pdata->m_pskeleton = &m_skel;
        CLo *plo = PLoSpawnComplete(pdata, nullptr, ploParent, nullptr);
        if (!ploParent)
            m_aploTop.push_back(plo);
        return static_cast<CSo *>(plo);
    }

    CSo *PSpawnPlain(uint64_t nameid, CLo *ploParent = nullptr)
    {
        return static_cast<CSo *>(PSpawn(kcidSoData, nameid, ploParent));
    }

    int16_t m_aiParent[2] = {-1, 0};
    SXform m_axform[2];
    uint64_t m_ahash[2];
    CModelSkeleton m_skel;
};

} // namespace

TEST_F(SSkeletonFixture, PaletteHoldsTheBonesUnderTheRootAndAPlainObjectHasOnlyTheRoot)
{
    CSo *pso = PSpawnSkeletal(1);
    ASSERT_EQ(pso->m_cPalette, 3);
    pso->SetPosLocal(SVec4{10, 0, 0, 0});
    ExpectNear(pso->PaletteEntry(-1).row[3], SVec4{10, 0, 0, 1});
    ExpectNear(pso->PaletteEntry(0).row[3], SVec4{10, 0, 1, 1});
    ExpectNear(pso->PaletteEntry(1).row[3], SVec4{12, 0, 1, 1});
    // A bone beyond the palette reads the object matrix.
    ExpectNear(pso->PaletteEntry(7).row[3], SVec4{10, 0, 0, 1});
    EXPECT_EQ(pso->GetBoneCount(), 2);
    EXPECT_EQ(pso->GetJointName(1), uint64_t(HashName("hand")));
    EXPECT_EQ(pso->GetBoneParent(1), 0);

    CSo *psoPlain = PSpawnPlain(2);
    EXPECT_EQ(psoPlain->m_cPalette, 1);
    EXPECT_EQ(psoPlain->m_pxformPalette, &psoPlain->m_xformRoot);
    EXPECT_EQ(psoPlain->GetBoneIndex(uint64_t(HashName("hand"))), -1);
    EXPECT_EQ(psoPlain->GetReferenceBone(), -1);
    EXPECT_EQ(psoPlain->GetJointName(0), ~0ull);
}

TEST_F(SSkeletonFixture, AttachingByBoneNameFollowsTheBoneAndUnknownNamesUseTheRoot)
{
    CSo *psoParent = PSpawnSkeletal(1);
    psoParent->SetPosRotLocal(SVec4{5, 0, 0, 0}, QuatFromAxisAngle(g_vecZAxis, 1.5707964f));
    CSo *pso = PSpawnPlain(2);
    pso->AttachToBone(psoParent, uint64_t(HashName("HAND")), kfAttachReset);
    ASSERT_EQ(pso->PParent(), psoParent);
    EXPECT_EQ(pso->m_iParentBone, 1);
    // The hand sits 2 along the parent's x, which is turned onto world y.
    ExpectNear(pso->GetPosWorld(), SVec4{5, 2, 1, 1});

    pso->SetParentBone(uint64_t(HashName("hip")));
    EXPECT_EQ(pso->m_iParentBone, 0);
    ExpectNear(pso->GetPosWorld(), SVec4{5, 0, 1, 1});

    pso->SetParentBone(uint64_t(HashName("tail")));
    EXPECT_EQ(pso->m_iParentBone, -1);
    ExpectNear(pso->GetPosWorld(), SVec4{5, 0, 0, 1});

    // Re-parenting takes the new parent's reference bone.
    CSo *psoOther = PSpawnPlain(3);
    psoOther->ReparentInPlace(psoParent, 0);
    EXPECT_EQ(psoOther->m_iParentBone, 1);
}

TEST_F(SSkeletonFixture, KeepWorldAttachAtABoneKeepsTheWorldTransformAddedOrNot)
{
    CSo *psoParent = PSpawnSkeletal(1);
    psoParent->SetPosRotLocal(SVec4{1, 2, 3, 0}, QuatFromAxisAngle(g_vecZAxis, 0.6f));
    CSo *pso = PSpawnPlain(2);
    pso->SetPosRotLocal(SVec4{-4, 1, 0, 0}, QuatFromAxisAngle(g_vecXAxis, 0.3f));
    SXform matBefore, matAfter;
    pso->GetMatWorld(matBefore);
    pso->AttachTo(psoParent, 1, kfAttachKeepPos | kfAttachKeepRot);
    EXPECT_EQ(pso->m_iParentBone, 1);
    ExpectNear(pso->GetMatWorld(matAfter), matBefore);

    // Out of the simulation, the chain of bone matrices stands for the palettes.
    psoParent->RequestRemove();
    ASSERT_FALSE(pso->FAdded());
    CSo *psoChild = PSpawnPlain(3);
    psoChild->RequestRemove();
    psoChild->SetPosLocal(SVec4{0, 0, 7, 0});
    psoChild->AttachTo(pso, -1, kfAttachKeepPos);
    SXform matChild;
    psoChild->GetMatWorld(matChild);
    // The object hangs at the hand, so its world position keeps coming from the bone chain.
    EXPECT_EQ(psoChild->PParent(), pso);
    SXform matPso;
    pso->GetMatWorld(matPso);
    ExpectNear(SXform::TransformPoint(WithW(psoChild->m_pos, 1), matPso), SVec4{0, 0, 7, 1});
}

TEST_F(SSkeletonFixture, BoneWorldMatrixDropsScale)
{
    CSo *pso = PSpawnSkeletal(1);
    pso->SetScale(SVec4{3, 3, 3, 1});
    SXform mat;
    pso->GetBoneMatWorld(mat, 1);
    ExpectNear(mat.row[0], SVec4{1, 0, 0, 0});
    ExpectNear(mat.row[3], SVec4{6, 0, 3, 1});
}

TEST_F(SSkeletonFixture, JointsWalkTheNamedBonesAndAPlainObjectHasNone)
{
    CSo *pso = PSpawnSkeletal(1);
    SJointCursor cursor;
    ASSERT_TRUE(pso->NextJoint(cursor));
    EXPECT_EQ(cursor.m_iBone, 0);
    EXPECT_EQ(cursor.m_hashParent, ~0ull);
    ASSERT_TRUE(pso->NextJoint(cursor));
    EXPECT_EQ(cursor.m_iBone, 1);
    EXPECT_EQ(cursor.m_hashParent, uint64_t(HashName("hip")));
    EXPECT_FALSE(pso->NextJoint(cursor));
    SJointCursor found;
    EXPECT_TRUE(pso->FindJoint(uint64_t(HashName("hand")), found));
    EXPECT_EQ(found.m_iBone, 1);

    SJointCursor none;
    EXPECT_FALSE(PSpawnPlain(2)->NextJoint(none));
}

TEST_F(SSkeletonFixture, JointHandlesReadTheirBonesPaletteEntryAndOutliveTheirObject)
{
    CSo *pso = PSpawnSkeletal(1);
    pso->SetPosRotLocal(SVec4{10, 0, 0, 0}, QuatFromAxisAngle(g_vecZAxis, 1.5707964f));
    EXPECT_EQ(pso->PFindJoint(uint64_t(HashName("elbow")), CModelSkeleton::kmodeQuiet), nullptr);
    CJointThunk *phand = pso->PFindJoint(uint64_t(HashName("hand")), CModelSkeleton::kmodeWarn);
    ASSERT_NE(phand, nullptr);
    EXPECT_EQ(phand->m_iBone, 1);
    EXPECT_EQ(phand->m_hashName, uint64_t(HashName("hand")));
    // The hand is 2 along the turned object's x and 1 along its z, its axes the object's.
    const SXform &root = pso->PaletteEntry(-1);
    ASSERT_NEAR(std::fabs(root.row[0].y), 1, 1e-4f);
    ExpectNear(phand->GetPos(), WithW(root.row[3] + root.row[0] * 2 + root.row[2], 1));
    ExpectNear(phand->GetXAxis(), root.row[0]);
    ExpectNear(phand->GetYAxis(), root.row[1]);
    ExpectNear(phand->GetZAxis(), root.row[2]);

    CJointThunk *phip = phand->PParent();
    ASSERT_NE(phip, nullptr);
    EXPECT_EQ(phip->m_iBone, 0);
    EXPECT_EQ(phip->m_hashName, uint64_t(HashName("hip")));
    ExpectNear(phip->GetPos(), SVec4{10, 0, 1, 1});
    EXPECT_EQ(phip->PParent(), nullptr); // a root bone

    CLo::Destroy(pso);
    std::erase(m_aploTop, pso);
    g_worldmgr.ReleaseDestroyedObjects();
    ASSERT_EQ(phand->m_pso, nullptr);
    EXPECT_EQ(phand->PParent(), nullptr);
    ExpectNear(phand->GetPos(), g_vecZero, 0);
    ExpectNear(phand->GetXAxis(), SVec4{1, 0, 0, 0}, 0);
    ExpectNear(phand->GetYAxis(), SVec4{0, 1, 0, 0}, 0);
    ExpectNear(phand->GetZAxis(), SVec4{0, 0, 1, 0}, 0);
    delete phip;
    delete phand;

    EXPECT_EQ(PSpawnPlain(2)->PFindJoint(uint64_t(HashName("hand")), CModelSkeleton::kmodeQuiet), nullptr);
}

TEST_F(SSkeletonFixture, BoneQueriesFallBackToTheObjectAndNeverReadPastTheSkeleton)
{
    CSo *pso = PSpawnSkeletal(1);
    pso->SetPosLocal(SVec4{10, 0, 0, 0});
    SXform mat;
    pso->GetBoneMatLocal(mat, 1);
    ExpectNear(mat.row[3], SVec4{2, 0, 1, 1}); // relative to the object
    for (int iBone : {-1, 2, 900}) {
        pso->GetBoneMatLocal(mat, iBone);
        ExpectNear(mat.row[3], SVec4{10, 0, 0, 1});
    }
    // The frame a bone hangs from: its parent bone's entry, the root for a root bone, and for -1
    // the identity while unattached.
    pso->GetParentJointMatWorld(mat, 1);
    ExpectNear(mat.row[3], SVec4{10, 0, 1, 1});
    pso->GetParentJointMatWorld(mat, 0);
    ExpectNear(mat.row[3], SVec4{10, 0, 0, 1});
    pso->GetParentJointMatWorld(mat, -1);
    ExpectNear(mat, g_xformIdentity);

    // A child at the hand, and one at a bone the skeleton lacks, which hangs from the root.
    CSo *psoAtHand = PSpawnPlain(2, pso);
    psoAtHand->AttachTo(pso, 1, kfAttachReset);
    psoAtHand->SetPosLocal(SVec4{0, 0, 5, 0});
    psoAtHand->GetParentJointMatWorld(mat, -1);
    ExpectNear(mat.row[3], SVec4{12, 0, 1, 1});
    CSo *psoAtNothing = PSpawnPlain(3, pso);
    psoAtNothing->AttachTo(pso, 7, kfAttachReset);
    psoAtNothing->SetPosLocal(SVec4{0, 0, 5, 0});
    psoAtNothing->GetParentJointMatWorld(mat, -1);
    ExpectNear(mat.row[3], SVec4{10, 0, 0, 1});
    for (CSo *psoChild : {psoAtHand, psoAtNothing}) {
        psoChild->RefreshSplitPosition();
        ExpectNear(psoChild->m_posBase, pso->m_posBase);
        ExpectNear(WithW(psoChild->m_posBase + psoChild->m_posOffset, 1), psoChild->GetPosWorld());
    }
}

TEST_F(SSkeletonFixture, OffsetOfATurnIsTheCentresArmTurnedLessTheArm)
{
    CSo *pso = PSpawnPlain(1);
    pso->SetPosLocal(SVec4{10, 0, 0, 0});
    const SQuat rot = QuatFromAxisAngle(g_vecZAxis, 1.5707964f);
    pso->UseBodyCenterOffset(false);
    ExpectNear(pso->GetOffsetWorld(rot), g_vecZero, 0); // no offset: turning about the object itself
    pso->m_physSet.m_posBodyCenter = SVec4{1, 0, 0, 0};
    pso->UseBodyCenterOffset(true);
    // The object stands 1 from its centre along -x; a quarter turn about z moves it by R l - l.
    const SVec4 l = SVec4{-1, 0, 0, 0};
    ExpectNear(pso->GetOffsetWorld(rot), QuatRotate(rot, l) - l);
    EXPECT_NEAR(Length(pso->GetOffsetWorld(rot)), std::sqrt(2.0f), 1e-4f);
}

TEST_F(SSkeletonFixture, BoneRatesComeFromTheTwoBuffersAndAZeroStepPredictsTheCurrentPose)
{
    CSo *pso = PSpawnSkeletal(1);
    pso->SetPosLocal(SVec4{10, 0, 0, 0});
    SXform matPredicted;
    pso->GetBoneMatWorldPredicted(matPredicted, 0, 1);
    ExpectNear(matPredicted, pso->PaletteEntry(1));

    // The animation moved the hand by 0.5 along y over a step of 0.25 s: 2 units a second.
    SBoneBuffer &prev = pso->m_aboneBuffer[pso->m_iBoneBuffer ^ 1];
    SBoneBuffer &cur = pso->m_aboneBuffer[pso->m_iBoneBuffer];
    prev.m_serial = 1;
    cur.m_dt = 0.25f;
    cur.m_axform[1].row[3] = SVec4{2, 0.5f, 1, 1};
    SXform velmat;
    pso->GetVelMatBone(velmat, 1);
    ExpectNear(SXform::TransformPoint(SVec4{12, 0.5f, 1, 1}, velmat), SVec4{0, 2, 0, 0});
    pso->GetBoneMatWorldPredicted(matPredicted, 0.25f, 1);
    ExpectNear(matPredicted.row[3], SVec4{12, 1, 1, 1});
}

TEST_F(SSkeletonFixture, CollisionShapePredictsTheWorldMatrixOfItsOwnBone)
{
    CSo *pso = PSpawnSkeletal(1);
    ASSERT_EQ(pso->m_physSet.m_psoOwner, pso);
    pso->SetPosLocal(SVec4{10, 0, 0, 0});
    // The hand moves 2 units a second along y, as the last two bone buffers show.
    pso->m_aboneBuffer[pso->m_iBoneBuffer ^ 1].m_serial = 1;
    SBoneBuffer &cur = pso->m_aboneBuffer[pso->m_iBoneBuffer];
    cur.m_dt = 0.25f;
    cur.m_axform[1].row[3] = SVec4{2, 0.5f, 1, 1};

    const SPhysLocalXform local = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 3}};
    const struct
    {
        uint32_t iBone;
        const SPhysLocalXform *plocal;
        SVec4 posExpected;
    } kaCase[] = {
        {1, nullptr, SVec4{12, 1, 1, 1}}, // the hand, a quarter second ahead
        {1, &local, SVec4{12, 1, 4, 1}},  // the local transform rides the predicted bone
        {0, nullptr, SVec4{10, 0, 1, 1}}, // the hip stands still
        {SPhysShapeData::s_maskShapeBone, nullptr, SVec4{10, 0, 0, 1}}, // no bone: the object
    };
    const SXform xformIdentity = g_xformIdentity;
    for (const auto &c : kaCase) {
        SCOPED_TRACE(c.iBone);
        SPhysShapeData data = {};
        data.grfShape = c.iBone;
        SPhysShape shape;
        shape.Init(&data, c.plocal, &pso->m_physSet, &xformIdentity, 1);
        SXform mat;
        shape.GetPredictedWorldMatrix(mat, 0.25f);
        ExpectNear(mat.row[3], c.posExpected);
        ExpectNear(mat.row[0], SVec4{1, 0, 0, 0});
    }
}

TEST_F(SSkeletonFixture, MatchObjectOutOfTheWorldBringsThePalettesAlongAtOnce)
{
    CSo *psoTarget = PSpawnPlain(1);
    psoTarget->SetPosLocal(SVec4{0, 50, 0, 0});
    CSo *pso = PSpawnSkeletal(2);
    CSo *psoChild = PSpawnSkeletal(3, pso);
    psoChild->AttachTo(pso, 1, kfAttachReset);
    pso->RequestRemove();
    ASSERT_FALSE(psoChild->FAdded());
    pso->MatchObject(psoTarget);
    ExpectNear(pso->PaletteEntry(1).row[3], SVec4{2, 50, 1, 1});
    ExpectNear(psoChild->PaletteEntry(-1).row[3], SVec4{2, 50, 1, 1});
    ExpectNear(psoChild->PaletteEntry(0).row[3], SVec4{2, 50, 2, 1});
}

TEST_F(SSkeletonFixture, ModelOverrideRebuildsTheBonesAndKeepsChildrenAtBonesOfTheSameName)
{
    // The override's skeleton: "root", then "hand" 5 up from the object.
    const uint64_t ahash[2] = {uint64_t(HashName("root")), uint64_t(HashName("hand"))};
    const int16_t aiParent[2] = {-1, 0};
    const SXform axform[2] = {g_xformIdentity, XformAt(0, 0, 5)};
    CModelSkeleton skel;
    skel.m_cBone = 2;
    skel.m_aiBoneParent = aiParent;
    skel.m_axformRest = axform;
    skel.m_ahashBone = ahash;
    SSoData *pdataOverride = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
    SLoData::AddRef(pdataOverride);
    pdataOverride->m_pskeleton = &skel;
    SSwapRequest req;
    req.m_pdata = pdataOverride;

    CSo *pso = PSpawnSkeletal(1);
    CSo *psoChild = PSpawnPlain(2);
    psoChild->AttachToBone(pso, uint64_t(HashName("hand")), kfAttachReset);
    ExpectNear(psoChild->GetPosWorld(), SVec4{2, 0, 1, 1});

    pso->ApplyModelOverride(&req);
    EXPECT_EQ(pso->PSkeleton(), &skel);
    EXPECT_EQ(psoChild->PParent(), pso);
    EXPECT_EQ(psoChild->m_iParentBone, 1);
    ExpectNear(psoChild->GetPosWorld(), SVec4{0, 0, 5, 1});
    const CGlobSet *pinst = pso->m_pModelInstance;
    pso->ApplyModelOverride(&req); // the same override again: nothing
    EXPECT_EQ(pso->m_pModelInstance, pinst);

    pso->ApplyModelOverride(nullptr);
    EXPECT_EQ(pso->PSkeleton(), &m_skel);
    EXPECT_EQ(psoChild->m_iParentBone, 1);
    ExpectNear(psoChild->GetPosWorld(), SVec4{2, 0, 1, 1});
    SLoData::Release(pdataOverride);
}

namespace {

constexpr uint64_t khashSoundParam = 0x4000, khashSoundGroup = 0x1000, khashSoundState = 0x2000;
constexpr uint32_t kidSoundParam = 31, kidSoundGroup = 11, kidSoundState = 21;

// A skeletal object and a loaded sound-info table naming one parameter, one group and one state.
struct SBoneSoundFixture : SSkeletonFixture
{
    SBoneSoundFixture()
    {
        m_info.m_aname = {{khashSoundGroup, kidSoundGroup},
                          {khashSoundState, kidSoundState},
                          {khashSoundParam, kidSoundParam}};
        m_info.Bind();
    }
    ~SBoneSoundFixture() override
    {
        DestroyAll();
        CSoundEmitter::UpdateAll(); // the dead objects' emitters go
    }

    static int CEmitters()
    {
        int c = 0;
        for (CSoundEmitter *pemitter = CSoundEmitter::PFirst(); pemitter; pemitter = pemitter->m_pemitterNext)
            ++c;
        return c;
    }

    STestSoundInfo m_info;
};

TEST_F(SBoneSoundFixture, ParametersAndSwitchesGoToTheEmitterAtTheNamedBone)
{
    CSo *pso = PSpawnSkeletal(uint64_t(HashName("drum")));
    CSo::SetBoneSoundParam(pso, khashSoundParam, 3.0f, uint64_t(HashName("hand")));
    CSoundEmitterPos *pposHand = AcquireObjectEmitter(pso, 1, g_vecZero);
    ASSERT_EQ(pposHand->m_pemitter->m_aryrtpc.size(), 1u);
    EXPECT_EQ(pposHand->m_pemitter->m_aryrtpc[0].m_id, kidSoundParam);
    EXPECT_EQ(pposHand->m_pemitter->m_aryrtpc[0].m_value, 3.0f);

    // The nil hash and a name the skeleton lacks both mean the object's own transform.
    CSo::SetBoneSoundParam(pso, khashSoundParam, 4.0f, ~0ull);
    CSo::SetBoneSoundSwitch(pso, khashSoundGroup, khashSoundState, uint64_t(HashName("tail")));
    CSoundEmitterPos *pposRoot = AcquireObjectEmitter(pso, -1, g_vecZero);
    ASSERT_NE(pposRoot->m_pemitter, pposHand->m_pemitter);
    EXPECT_EQ(pposRoot->m_pemitter->m_aryrtpc[0].m_value, 4.0f);
    ASSERT_EQ(pposRoot->m_pemitter->m_aryswitch.size(), 1u);
    EXPECT_EQ(pposRoot->m_pemitter->m_aryswitch[0].m_idState, kidSoundState);

    CSo::ResetBoneSoundParam(pso, khashSoundParam, uint64_t(HashName("hand")));
    EXPECT_TRUE(pposHand->m_pemitter->m_aryrtpc.empty());

    // Unknown names make no emitter.
    const int cEmitter = CEmitters();
    CSo *psoOther = PSpawnSkeletal(uint64_t(HashName("bell")));
    CSo::SetBoneSoundParam(psoOther, 0x9999, 1.0f, ~0ull);
    CSo::SetBoneSoundSwitch(psoOther, khashSoundGroup, 0x9999, ~0ull);
    EXPECT_EQ(CEmitters(), cEmitter);
}

TEST_F(SBoneSoundFixture, ABonesParametersReachTheSoundEngineOnlyWhileASoundPlaysThere)
{
    constexpr uint64_t khashEvent = 0x5000;
    constexpr uint32_t kidEvent = 41;
    m_info.AddName(khashEvent, kidEvent);
    CSo *pso = PSpawnSkeletal(uint64_t(HashName("drum")));
    CSo::SetBoneSoundParam(pso, khashSoundParam, 3.0f, uint64_t(HashName("hand")));
    const uint64_t gameobj = AcquireObjectEmitter(pso, 1, g_vecZero)->m_pemitter->m_gameobj;
    float value = 0;
    g_soundmanager.Update();
    EXPECT_FALSE(sndeng::FGetRTPCValue(kidSoundParam, gameobj, &value));

    // A sound on the root does not carry the hand's parameters.
    CSound *psoundRoot = PlaySoundOnObjectBone(khashEvent, pso, -1, g_vecZero);
    g_soundmanager.UpdateEmitters();
    g_soundmanager.Update();
    EXPECT_FALSE(sndeng::FGetRTPCValue(kidSoundParam, gameobj, &value));

    CSound *psound = PlaySoundOnObjectBone(khashEvent, pso, 1, g_vecZero);
    ASSERT_NE(psound, nullptr);
    EXPECT_EQ(psound->m_pemitter->m_gameobj, gameobj);
    g_soundmanager.UpdateEmitters(); // posts it
    EXPECT_EQ(sndeng::CEventPosted(kidEvent, gameobj), 1);
    g_soundmanager.Update();
    ASSERT_TRUE(sndeng::FGetRTPCValue(kidSoundParam, gameobj, &value));
    EXPECT_EQ(value, 3.0f);
    for (CSound *psoundHeld : {psound, psoundRoot}) {
        psoundHeld->Stop();
        ReleaseSound(psoundHeld);
    }
}

TEST_F(SBoneSoundFixture, AnObjectThatIsNotSolidUsesItsOwnTransformWhateverTheBone)
{
    CXo xo;
    CSo::SetBoneSoundParam(&xo, khashSoundParam, 2.0f, uint64_t(HashName("hand")));
    CSoundEmitterPos *ppos = AcquireObjectEmitter(&xo, -1, g_vecZero);
    ASSERT_EQ(ppos->m_pemitter->m_aryrtpc.size(), 1u);
    EXPECT_EQ(ppos->m_pemitter->m_aryrtpc[0].m_value, 2.0f);
}

} // namespace
