#include "ne/anim/animset.h"
#include "ne/anim/modelskeleton.h"
#include "ne/core/arena.h"
#include "ne/damage/damageinfo.h"
#include "ne/environ/particleemitterset.h"
#include "ne/file/texman.h"
#include "ne/nav/pathobstacle.h"
#include "ne/nav/systemicbinding.h"
#include "ne/object/daygroupcontroller.h"
#include "ne/object/outlineparams.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/object/swaprequest.h"
#include "ne/object/wispenparams.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaktable.h"
#include "ne/phys/physset.h"
#include "ne/render/globset.h"
#include "ne/render/modelinstancelist.h"
#include "ne/scene/texturesetbinding.h"
#include "ne/traverse/traversal.h"
#include "tests/support/worldobjects.h"
#include "tests/support/xformexpect.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_alog;

// The object whose embedded parts the recorders watch: the model instance and the physics set
// are no separate objects, so their release is logged when a recorder first sees it done.
const CSo *g_psoWatched = nullptr;

void NoteEmbeddedReleases()
{
    static bool s_fModel, s_fPhysics;
    if (!g_psoWatched) {
        s_fModel = s_fPhysics = false;
        return;
    }
    if (!s_fModel && !g_psoWatched->m_pModelInstance) {
        s_fModel = true;
        g_alog.push_back("release model");
    }
    if (!s_fPhysics && !g_psoWatched->m_physSet.m_psoOwner) {
        s_fPhysics = true;
        g_alog.push_back("release physics");
    }
}

// Components of the real kinds, without a definition, that log their release and destruction:
// the object calls members of each kind on them.
template <class T> class CRecordingComponent final : public T
{
public:
    explicit CRecordingComponent(std::string name) : T(nullptr), m_name(std::move(name)) {}
    ~CRecordingComponent() override
    {
        NoteEmbeddedReleases();
        g_alog.push_back("free " + m_name);
    }
    void Release() override
    {
        NoteEmbeddedReleases();
        g_alog.push_back("release " + m_name);
        T::Release();
    }
    std::string m_name;
};

class CRecordingAnimSet final : public CAnimSet
{
public:
    ~CRecordingAnimSet() override
    {
        NoteEmbeddedReleases();
        g_alog.push_back("free animset");
    }
    int Step() override
    {
        g_alog.push_back("step");
        return m_cPending-- > 0 ? 7 : kanimstepDone;
    }
    int m_cPending = 0;
};

template <class T> void Replace(T *&p, const char *pszName)
{
    ASSERT_NE(p, nullptr) << pszName;
    p->Release();
    delete p;
    p = new CRecordingComponent<T>(pszName);
}

struct SSoFixture : SWorldObjectsFixture
{
    SSoFixture()
    {
        g_alog.clear();
        m_ahash[0] = 11;
        m_skel.m_cBone = 1;
        m_skel.m_aiBoneParent = m_aiParent;
        m_skel.m_axformRest = &m_xformRest;
        m_skel.m_ahashBone = m_ahash;
        m_pathdef.m_cRef = 1;
    }

    // A solid object whose definition names every component.
    CSo *PSpawnFull(uint64_t nameid, uint32_t grfSpawnInfo = 0, const CModelSkeleton *pskel = nullptr,
                    int32_t cidData = kcidSoData, CArena *parena = nullptr)
    {
        SSoData *pdata = static_cast<SSoData *>(PvCreateClassInstance(cidData, nullptr));
        pdata->m_nameid = nameid;
        pdata->m_pskeleton = pskel;
        pdata->m_pglobsetdef = &m_globsetdef;
        // The component definitions are only passed through: any distinct addresses do.
        pdata->m_ptexsetdef = reinterpret_cast<const STextureSetDef *>(&m_ab[0]);
        pdata->m_ptraversaldef = reinterpret_cast<const STraversalDef *>(&m_ab[1]);
        pdata->m_psystemicdef = reinterpret_cast<const SSystemicDef *>(&m_ab[2]);
        pdata->m_pgroupmemberdef = reinterpret_cast<const SGroupMemberDef *>(&m_ab[3]);
        pdata->m_pbreaktable = &m_breaktable;
        pdata->m_pparticledef = reinterpret_cast<const SParticleSetDef *>(&m_ab[5]);
        pdata->m_ppathobstacledef = &m_pathdef;
        pdata->m_apartmat = m_apartmat;
        pdata->m_cPartMat = m_cPartMat;
        SSpawnArgs args;
        args.m_grfSpawnInfo = grfSpawnInfo;
        args.m_parena = parena;
        CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, &args);
        m_aploTop.push_back(plo);
        return static_cast<CSo *>(plo);
    }

    void Forget(CSo *pso) { std::erase(m_aploTop, pso); }

    STexmanPartGroup m_groupStream = {};
    STexmanStreamDesc m_streamdesc = {1, &m_groupStream, nullptr, 1};
    SGlobSetDef m_globsetdef = {0, 0, &m_streamdesc};
    SPathObstacleDef m_pathdef;
    const SPartMaterial *m_apartmat = nullptr;
    int32_t m_cPartMat = 0;
    char m_ab[6] = {};
    SBreakTable m_breaktable = {};
    int16_t m_aiParent[1] = {-1};
    SXform m_xformRest = g_xformIdentity;
    uint64_t m_ahash[1];
    CModelSkeleton m_skel;
};

} // namespace

TEST_F(SSoFixture, DefinitionBuildsEveryComponentBoundToTheObject)
{
    CSo *pso = PSpawnFull(1);
    ASSERT_NE(pso->m_pModelInstance, nullptr);
    EXPECT_EQ(pso->m_pModelInstance->m_pso, pso);
    // Without a skeleton: no animation set, one palette entry, bone count -1.
    EXPECT_EQ(pso->m_pAnimSet, nullptr);
    EXPECT_EQ(pso->m_cPalette, 1);
    EXPECT_EQ(pso->m_pModelInstance->m_cBone, -1);
    EXPECT_FALSE(pso->m_pModelInstance->m_fSkinned);
    EXPECT_EQ(pso->m_physSet.m_psoOwner, pso);
    const CSoComponent *apcomp[] = {pso->m_pTextureSets,  pso->m_pTraversal,   pso->m_pSystemic,
                                    pso->m_pPathObstacle, pso->m_pGroupMember, pso->m_pBreakInstance,
                                    pso->m_pParticles};
    for (const CSoComponent *pcomp : apcomp) {
        ASSERT_NE(pcomp, nullptr);
        EXPECT_EQ(pcomp->m_pso, pso);
    }
    EXPECT_EQ(pso->m_pTraversal->m_bEnable, 1);

    CSo *psoFlags = PSpawnFull(2, kfSpawnInfoNoPathObstacle | kfSpawnInfoTraversalOff, &m_skel);
    EXPECT_EQ(psoFlags->m_pPathObstacle, nullptr);
    EXPECT_EQ(psoFlags->m_pTraversal->m_bEnable, 0);
    ASSERT_NE(psoFlags->m_pAnimSet, nullptr);
    EXPECT_EQ(psoFlags->m_pAnimSet->m_pso, psoFlags);
    EXPECT_EQ(psoFlags->m_pModelInstance->m_cBone, 1);
    EXPECT_TRUE(psoFlags->m_pModelInstance->m_fSkinned);
    // The instance draws from the buffer the animation is not writing.
    EXPECT_EQ(psoFlags->m_pModelInstance->m_axformBone, psoFlags->BoneBufferPrevious().m_axform);
    EXPECT_EQ(psoFlags->GetBoneIndex(12), -1);
}

TEST_F(SSoFixture, DespawnReleasesEachComponentOnceInOrderAndDestructionTheSystemicBinding)
{
    CSo *pso = PSpawnFull(1, 0, &m_skel);
    delete pso->m_pAnimSet;
    pso->m_pAnimSet = new CRecordingAnimSet;
    Replace(pso->m_pTextureSets, "texturesets");
    Replace(pso->m_pTraversal, "traversal");
    Replace(pso->m_pSystemic, "systemic");
    Replace(pso->m_pPathObstacle, "pathobstacle");
    Replace(pso->m_pGroupMember, "groupmember");
    Replace(pso->m_pBreakInstance, "breakable");
    Replace(pso->m_pParticles, "particles");
    g_psoWatched = nullptr;
    NoteEmbeddedReleases();
    g_psoWatched = pso;
    g_alog.clear();

    CLo::Destroy(pso);
    CLo::Destroy(pso);
    g_psoWatched = nullptr;
    EXPECT_EQ(g_alog, (std::vector<std::string>{"release model", "release texturesets", "free texturesets",
                                                "release physics", "free animset", "release traversal",
                                                "free traversal", "release groupmember", "free groupmember",
                                                "release breakable", "free breakable", "release pathobstacle",
                                                "free pathobstacle", "release particles", "free particles"}));
    EXPECT_EQ(pso->m_pModelInstance, nullptr);
    EXPECT_EQ(pso->m_physSet.m_psoOwner, nullptr);
    g_alog.clear();
    Forget(pso);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(g_alog, (std::vector<std::string>{"release systemic", "free systemic"}));
}

alignas(16) std::byte g_abArena[1 << 18]; // outlives the fixture, which destroys what is in it

TEST_F(SSoFixture, TheSpawnArenaHoldsTheObjectItsBonesAnimationSetAndComponentsInCreationOrder)
{
    CArena arena;
    arena.Init(g_abArena, sizeof(g_abArena));
    CSo *pso = PSpawnFull(1, 0, &m_skel, kcidSoData, &arena);

    // Each block begins where the one before it ends: each made once, in this order, nothing
    // else from the arena between them.
    const size_t cbBones = 4 * sizeof(SXform); // one bone, rounded up to four
    struct SBlock
    {
        const char *pszName;
        const void *pv;
        size_t cb;
    };
    const SBlock ablock[] = {
        {"object", pso, sizeof(CSo)},
        {"current bones", pso->BoneBufferCurrent().m_axform, cbBones},
        {"previous bones", pso->BoneBufferPrevious().m_axform, cbBones},
        {"palette", pso->m_pxformPalette, 2 * sizeof(SXform)},
        {"animation set", pso->m_pAnimSet, sizeof(CAnimSet)},
        {"texture sets", pso->m_pTextureSets, sizeof(CTextureSetBinding)},
        {"traversal", pso->m_pTraversal, sizeof(CTraversal)},
        {"systemic", pso->m_pSystemic, sizeof(CSystemicBinding)},
        {"path obstacle", pso->m_pPathObstacle, sizeof(CPathObstacle)},
        {"group member", pso->m_pGroupMember, sizeof(SDayGroupController)},
        {"breakable", pso->m_pBreakInstance, sizeof(SBreakInstance)},
        {"particles", pso->m_pParticles, sizeof(CParticleEmitterSet)},
    };
    uint64_t pbNext = reinterpret_cast<uint64_t>(g_abArena);
    for (const SBlock &block : ablock) {
        SCOPED_TRACE(block.pszName);
        EXPECT_EQ(reinterpret_cast<uint64_t>(block.pv), (pbNext + 15) & ~uint64_t(15));
        pbNext = reinterpret_cast<uint64_t>(block.pv) + block.cb;
    }
    EXPECT_EQ(arena.pbCur, pbNext);
    // The physics set is bound before the model instance, which draws from the bone buffer the
    // animation is not writing.
    EXPECT_EQ(pso->m_physSet.m_psoOwner, pso);
    EXPECT_EQ(pso->m_pModelInstance->m_axformBone, pso->BoneBufferPrevious().m_axform);
    EXPECT_EQ(pso->m_pAnimSet->m_pso, pso);

    // A model override makes the bones again from the default heap; going back frees those,
    // while the arena's first ones stay where they were.
    SSoData *pdataOther = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
    pdataOther->m_pskeleton = &m_skel;
    pdataOther->m_pglobsetdef = &m_globsetdef;
    SLoData::AddRef(pdataOther);
    m_apdata.push_back(pdataOther);
    SSwapRequest req;
    req.m_pdata = pdataOther;
    pso->ApplyModelOverride(&req);
    const auto *pbBones = reinterpret_cast<const std::byte *>(pso->BoneBufferCurrent().m_axform);
    EXPECT_TRUE(pbBones < g_abArena || pbBones >= g_abArena + sizeof(g_abArena));
    pso->ApplyModelOverride(nullptr);
    EXPECT_EQ(arena.pbCur, pbNext);

    // Destroyed in place: the arena's blocks go back only with the arena.
    CLo::Destroy(pso);
    Forget(pso);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(arena.pbCur, pbNext);
}

TEST_F(SSoFixture, AddingAndRemovingMovesTheInstanceBetweenListsHooksAndTheStreamingQueue)
{
    m_globsetdef.m_kind = 1;
    CSo *psoBatched = PSpawnFull(1);
    m_globsetdef.m_kind = 0;
    m_globsetdef.m_grfPassMask = 0x400 | 0x2000;
    CSo *psoHooked = PSpawnFull(2);

    ASSERT_TRUE(psoBatched->FAdded());
    EXPECT_GE(psoBatched->m_pModelInstance->m_iList, 0);
    EXPECT_FALSE(psoBatched->m_hookModel.FRegistered());
    EXPECT_LT(psoHooked->m_pModelInstance->m_iList, 0);
    EXPECT_TRUE(psoHooked->m_hookModel.FRegistered());
    EXPECT_FALSE(psoHooked->m_hookModelAlt.FRegistered());
    EXPECT_TRUE(psoHooked->m_hookParts.FRegistered());
    EXPECT_GE(psoHooked->m_pModelInstance->m_iQueue, 0);
    EXPECT_TRUE(psoHooked->m_physSet.m_fInWorld);
    EXPECT_TRUE(psoHooked->m_pPathObstacle->m_fHoldsCells);

    psoBatched->RequestRemove();
    EXPECT_LT(psoBatched->m_pModelInstance->m_iList, 0);
    const int iHook = psoHooked->m_hookModel.m_index;
    psoHooked->RequestRemove();
    EXPECT_FALSE(psoHooked->m_hookModel.FRegistered());
    EXPECT_EQ(g_apDrawHookModel[iHook], nullptr);
    EXPECT_LT(psoHooked->m_pModelInstance->m_iQueue, 0);
    EXPECT_FALSE(psoHooked->m_physSet.m_fInWorld);
    EXPECT_FALSE(psoHooked->m_pTraversal->m_fPresent);

    // A stream hold keeps a removed object queued until it is popped to zero.
    psoHooked->PushStreamHold();
    EXPECT_GE(psoHooked->m_pModelInstance->m_iQueue, 0);
    psoHooked->PushStreamHold();
    psoHooked->PopStreamHold();
    EXPECT_GE(psoHooked->m_pModelInstance->m_iQueue, 0);
    psoHooked->PopStreamHold();
    EXPECT_LT(psoHooked->m_pModelInstance->m_iQueue, 0);
}

TEST_F(SSoFixture, MatchingAQueuedObjectOutOfTheWorldMovesItsStreamingInstance)
{
    CSo *psoTarget = PSpawnFull(1);
    psoTarget->SetPosLocal(SVec4{0, 50, 0, 0});
    CSo *pso = PSpawnFull(2);
    pso->RequestRemove();
    pso->PushStreamHold(); // out of the world, yet still queued for streaming
    const int32_t iQueue = pso->m_pModelInstance->m_iQueue;
    ASSERT_GE(iQueue, 0);
    pso->MatchObject(psoTarget);
    const float *aflXform = g_texman.m_ainst[size_t(iQueue)].aflXform;
    EXPECT_NEAR(aflXform[12], 0, 1e-4f);
    EXPECT_NEAR(aflXform[13], 50, 1e-4f);
    pso->PopStreamHold();
}

TEST_F(SSoFixture, RenderJointIsKeptByTheModelInstanceAsABone)
{
    CSo *pso = PSpawnFull(1, 0, &m_skel);
    EXPECT_EQ(pso->GetRenderJoint(), ~0ull);
    pso->SetRenderJoint(11);
    EXPECT_EQ(pso->m_pModelInstance->m_iRenderJoint, 0);
    EXPECT_EQ(pso->GetRenderJoint(), 11u);
    pso->SetRenderJoint(12); // not a bone: none
    EXPECT_EQ(pso->m_pModelInstance->m_iRenderJoint, -1);
    EXPECT_EQ(pso->GetRenderJoint(), ~0ull);

    CSo soBare; // no model instance
    soBare.SetRenderJoint(11);
    EXPECT_EQ(soBare.GetRenderJoint(), ~0ull);
}

TEST_F(SSoFixture, PendingAnimationStepResumesTheStagedSolveAtItsStage)
{
    CSo *pso = PSpawnFull(1, 0, &m_skel);
    delete pso->m_pAnimSet;
    CRecordingAnimSet *panimset = new CRecordingAnimSet;
    pso->m_pAnimSet = panimset;
    for (const int8_t mode : {int8_t(0), int8_t(4)}) {
        pso->SetSolveClock(uint8_t(mode));
        const uint8_t stagePending = mode == 4 ? 0 : 2;
        panimset->m_cPending = 1;
        g_alog.clear();
        EXPECT_EQ(pso->Solve(), 7);
        EXPECT_EQ(pso->m_solveStage, stagePending);
        EXPECT_EQ(pso->Solve(), 2);
        EXPECT_EQ(pso->m_solveStage, 255);
        EXPECT_EQ(g_alog, (std::vector<std::string>{"step", "step"}));
    }
    pso->SetSolveClock(0);
}

// An animation set whose step poses the object's only bone 7 units up.
class CPosingAnimSet final : public CAnimSet
{
public:
    explicit CPosingAnimSet(CSo *pso) : m_pso(pso) {}
    int Step() override
    {
        SBoneBuffer &cur = m_pso->m_aboneBuffer[m_pso->m_iBoneBuffer];
        cur.m_axform[0].row[3] = SVec4{0, 0, 7, 1};
        return kanimstepDone;
    }
    CSo *m_pso;
};

TEST_F(SSoFixture, ACompleteSolveShowsThePoseOfEitherOrderAndTellsTheComponents)
{
    for (const int8_t mode : {int8_t(0), int8_t(4)}) {
        SCOPED_TRACE(int(mode));
        CSo *pso = PSpawnFull(uint64_t(1 + mode), 0, &m_skel);
        pso->SetSolveClock(uint8_t(mode));
        delete pso->m_pAnimSet;
        pso->m_pAnimSet = new CPosingAnimSet(pso);
        pso->m_solver.SetSettle(3);
        pso->m_pPathObstacle->RefreshCells();
        ASSERT_TRUE(pso->m_pPathObstacle->m_fHoldsCells);
        const int32_t cChanged = pso->m_pModelInstance->m_cTransformChanged;
        CPhysRecord record; // the object's own: the solve hands it the object's velocities
        record.m_psoOwner = pso;
        CPhysRecord *precordWas = pso->m_physSet.m_precord;
        pso->m_physSet.Rebind(&record);
        pso->m_vel = SVec4{1, 2, 3, 0};
        pso->m_angvel = SVec4{0, 0, 0.5f, 0};

        EXPECT_EQ(pso->Solve(), 2);
        ExpectNear(record.m_vel, pso->GetVelCenterWorld());
        ExpectNear(record.m_angvel, SVec4{0, 0, 0.5f, 0});
        pso->m_physSet.Rebind(precordWas);
        // Animating after the transform, the palette still shows the new pose: it is rebuilt
        // once the animation has stepped, not when the matrix is cached.
        ExpectNear(pso->PaletteEntry(0).row[3], WithW(pso->PaletteEntry(-1).row[3] + SVec4{0, 0, 7, 0}, 1));
        EXPECT_GT(pso->m_pModelInstance->m_cTransformChanged, cChanged);
        EXPECT_FALSE(pso->m_pPathObstacle->m_fHoldsCells);
        EXPECT_EQ(pso->m_solver.CSettle(), 2);
        pso->SetSolveClock(0);
    }
}

TEST_F(SSoFixture, SplitPositionAddsUpToTheWorldPosition)
{
    CSo *psoParent = PSpawnFull(1, 0, &m_skel);
    psoParent->SetPosRotLocal(SVec4{100, 0, 0, 0}, QuatFromAxisAngle(g_vecZAxis, 1.5707964f));
    CSo *pso = PSpawnFull(2);
    pso->AttachTo(psoParent, 0, 0);
    pso->SetPosLocal(SVec4{3, 0, 0, 0});
    EXPECT_EQ(pso->m_posBase.x, 100.0f);
    ExpectNear(pso->m_posBase + pso->m_posOffset, pso->GetPosWorld());
    EXPECT_TRUE(pso->FInTransformPass());
}

TEST_F(SSoFixture, AWispenRecordOrOutlineMovesABatchedObjectToItsHookUntilTheLastOneGoes)
{
    m_globsetdef.m_kind = 1;
    m_globsetdef.m_grfPassMask = 0x400; // the model pass
    CSo *pso = PSpawnFull(1);
    ASSERT_GE(pso->m_pModelInstance->m_iList, 0);
    ASSERT_FALSE(pso->m_hookModel.FRegistered());
    auto *pwispenA = new CWispenParams;
    auto *pwispenB = new CWispenParams;
    pso->ApplyWispenParams(pwispenA);
    pso->ApplyWispenParams(pwispenB);
    EXPECT_LT(pso->m_pModelInstance->m_iList, 0);
    EXPECT_TRUE(pso->m_hookModel.FRegistered());
    pso->RetractWispenParams(pwispenA);
    EXPECT_LT(pso->m_pModelInstance->m_iList, 0);
    delete pwispenB; // retracts itself: back into the batches
    EXPECT_GE(pso->m_pModelInstance->m_iList, 0);
    EXPECT_FALSE(pso->m_hookModel.FRegistered());
    delete pwispenA;

    // An outline does the same.
    auto *poutline = new COutlineParams;
    pso->ApplyOutlineParams(poutline);
    EXPECT_LT(pso->m_pModelInstance->m_iList, 0);
    pso->RetractOutlineParams(poutline);
    EXPECT_GE(pso->m_pModelInstance->m_iList, 0);
    delete poutline;
}

TEST_F(SSoFixture, DefinitionMaterialsGoOnlyToPartsTheModelHas)
{
    const SGlobEntry aentry[2] = {};
    m_globsetdef.m_aentry = aentry;
    m_globsetdef.m_cEntry = 2;
    // Shaders are only handed through: distinct addresses do.
    const auto *pshaderA = reinterpret_cast<const SShader *>(&m_ab[0]);
    const auto *pshaderB = reinterpret_cast<const SShader *>(&m_ab[1]);
    const SPartMaterial apartmat[] = {{pshaderA, 1}, {pshaderB, 2}, {pshaderB, -1}, {nullptr, 0}};
    m_apartmat = apartmat;
    m_cPartMat = 4;
    CSo *pso = PSpawnFull(1);
    ASSERT_EQ(pso->m_pModelInstance->m_cSlot, 2);
    EXPECT_EQ(pso->m_pModelInstance->m_aslot[1].pshader, pshaderA);
    EXPECT_NE(pso->m_pModelInstance->m_aslot[0].pshader, pshaderB);
    EXPECT_NE(pso->m_pModelInstance->m_aslot[0].pshader, pshaderA);
    m_globsetdef.m_aentry = nullptr;
    m_globsetdef.m_cEntry = 0;
}

TEST_F(SSoFixture, DamageRemovesCrushedAndDestroyedObjectsAndThrowsOnlyFreeMovingOnes)
{
    enum outcomek
    {
        Throw,
        Crush,
        Destroy
    };
    struct SCase
    {
        const char *pszName;
        outcomek outcome;
        int32_t level; // physics state; 2 moves
        bool fParented;
        bool fThrown;
        bool fRemoved;
    };
    const SCase acase[] = {
        {"thrown while moving", Throw, 2, false, true, false},
        {"resting objects stay", Throw, 0, false, false, false},
        {"attached objects stay", Throw, 2, true, false, false},
        {"crushed", Crush, 0, false, false, true},
        {"destroyed", Destroy, 2, true, false, true},
    };
    const SVec4 vel = {1, 2, 3, 0};
    const SVec4 angvel = {0, 0, 1, 0};
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        CSo *psoParent = PSpawnFull(1);
        CSo *pso = PSpawnFull(2);
        if (c.fParented)
            pso->AttachTo(psoParent, -1, 0);
        pso->m_physSet.SetCollisionLevel(c.level);
        ASSERT_EQ(pso->m_physSet.m_level, c.level);
        CDamageResult *presult = CDamageResult::PNew(pso);
        ASSERT_NE(presult, nullptr);
        if (c.outcome == Throw)
            presult->ThrowSet(vel, angvel);
        else if (c.outcome == Crush)
            presult->CrushSet();
        else
            presult->DestroySet();
        CDamageResult::Dispatch(presult);
        presult->Release();
        ExpectNear(pso->m_vel, c.fThrown ? vel : g_vecZero, 0);
        ExpectNear(pso->m_angvel, c.fThrown ? angvel : g_vecZero, 0);
        EXPECT_EQ(pso->FAdded(), !c.fRemoved);
    }
}

TEST_F(SSoFixture, DisplayBitsPassDownTheTreeAndTheCountersStayInTheirBits)
{
    // A UI object takes the model hook whatever its pass mask; another object needs the mask.
    constexpr int32_t kcidUiData = 755;
    CSo *psoUi = PSpawnFull(1, 0, nullptr, kcidUiData);
    CSo *psoPlain = PSpawnFull(2);
    EXPECT_TRUE(psoUi->m_hookModel.FRegistered());
    EXPECT_FALSE(psoPlain->m_hookModel.FRegistered());

    // Priority and stream hold of a parent become its children's effective bits.
    CSo *psoChild = PSpawnFull(3);
    psoChild->AttachTo(psoPlain, -1, 0);
    CGlobSet *pinstChild = psoChild->m_pModelInstance;
    psoPlain->SetStreamPriority(true);
    EXPECT_TRUE(pinstChild->m_bDisplay & kfDisplayStreamPriorityEff);
    EXPECT_FALSE(pinstChild->m_bDisplay & kfDisplayStreamPriority);
    psoPlain->SetStreamPriority(false);
    EXPECT_FALSE(pinstChild->m_bDisplay & kfDisplayStreamPriorityEff);
    psoPlain->PushStreamHold();
    EXPECT_TRUE(pinstChild->m_bDisplay & kfDisplayStreamHoldEff);
    psoPlain->PopStreamHold();
    EXPECT_FALSE(pinstChild->m_bDisplay & kfDisplayStreamHoldEff);

    // The level-reference count lives in the top two bits and never goes below zero.
    uint8_t &bDisplay2 = pinstChild->m_bDisplay2;
    const uint8_t bLow = bDisplay2 & 0x3f;
    psoChild->AddLevelReference();
    psoChild->AddLevelReference();
    EXPECT_EQ(bDisplay2, uint8_t(bLow | 0x80));
    psoChild->ReleaseLevelReference();
    psoChild->ReleaseLevelReference();
    psoChild->ReleaseLevelReference();
    EXPECT_EQ(bDisplay2, bLow);

    // Importance outside 1..100 is ignored.
    for (const float importance : {4.0f, 0.5f, 101.0f, std::numeric_limits<float>::quiet_NaN()})
        psoChild->SetTextureScaleImportance(importance);
    EXPECT_FLOAT_EQ(psoChild->GetTextureScaleImportance(), 4.0f);
}

TEST_F(SSoFixture, AWorldStateChangeReachesTheAnimatedModelTheGroupsAndTheTextureSets)
{
    CSo *psoAnimated = PSpawnFull(1, 0, &m_skel);
    CSo *psoStill = PSpawnFull(2);
    for (CSo *pso : {psoAnimated, psoStill}) {
        const int32_t cRefresh = pso->m_pModelInstance->m_cRefresh;
        const int32_t cGroups = pso->m_pGroupMember->m_cWorldStateRefresh;
        const int32_t cTextures = pso->m_pTextureSets->m_cWorldStateRefresh;
        pso->m_pModelInstance->m_bDisplay2 &= uint8_t(~kfDisplay2WorldStateRefresh);
        pso->RefreshWorldState();
        const bool fAnimated = pso == psoAnimated;
        EXPECT_EQ((pso->m_pModelInstance->m_bDisplay2 & kfDisplay2WorldStateRefresh) != 0, fAnimated);
        EXPECT_EQ(pso->m_pModelInstance->m_cRefresh, cRefresh + (fAnimated ? 1 : 0));
        EXPECT_EQ(pso->m_pGroupMember->m_cWorldStateRefresh, cGroups + 1);
        EXPECT_EQ(pso->m_pTextureSets->m_cWorldStateRefresh, cTextures + 1);
    }
}

TEST_F(SSoFixture, TheShaderRotationFillsEveryKindZeroParameterRowByRow)
{
    const SModelParamDef aparamdef[] = {{0x51, -1, 0}, {0x52, 3, 0}, {0x53, -1, 9}};
    m_globsetdef.m_aparamdef = aparamdef;
    m_globsetdef.m_cparamdef = 3;
    CSo *pso = PSpawnFull(1);
    SXform rot;
    SXform::FromQuat(rot, QuatFromAxisAngle(g_vecZAxis, 0.3f));
    pso->SetModelShaderParam(rot);
    const float aflWant[9] = {rot.row[0].x, rot.row[0].y, rot.row[0].z, rot.row[1].x, rot.row[1].y,
                              rot.row[1].z, rot.row[2].x, rot.row[2].y, rot.row[2].z};
    const std::vector<SModelParam> &aparam = pso->m_pModelInstance->m_aparam;
    ASSERT_EQ(aparam.size(), 3u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(aparam[size_t(i)].abValue, aflWant, sizeof(aflWant)), 0) << i;
    const uint8_t abZero[8] = {};
    EXPECT_EQ(std::memcmp(aparam[2].abValue, abZero, sizeof(abZero)), 0); // another kind
    m_globsetdef.m_aparamdef = nullptr;
    m_globsetdef.m_cparamdef = 0;
}
