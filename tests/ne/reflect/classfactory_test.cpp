#include "ne/core/arena.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(ClassFactory, EveryRuntimeObjectIsAlignedSixteen)
{
    for (int32_t cid = 0; cid <= kcidBasicLast; ++cid) {
        const SClassRecord &rec = g_aclassrec[cid];
        if (!rec.m_pfnCreate || cid == 576)
            continue;
        void *pv = rec.m_pfnCreate(nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pv) % 16, 0u) << cid;
        rec.m_pfnDestroy(pv);
    }
}

// The arena takes a block that ends exactly at its end; one byte less and
// the block comes from the heap with the cursor left alone; an empty arena
// serves nothing.
TEST(ClassFactory, ArenaServesAnExactFitAndFallsBackToTheHeapOtherwise)
{
    extern const uint32_t g_cbCSo;
    alignas(16) static uint8_t s_ab[4096];
    struct SCase
    {
        uint32_t cbArena;
        bool fInArena;
    };
    const uint32_t cbSo = g_cbCSo;
    for (const SCase &c : {SCase{cbSo, true}, SCase{cbSo - 1, false}, SCase{0, false}}) {
        CArena arena;
        arena.Init(s_ab, c.cbArena);
        if (c.cbArena == 0)
            arena.Clear();
        const uint64_t pbCurBefore = arena.pbCur;
        auto *pso = static_cast<CSo *>(g_aclassrec[kcidSo].m_pfnCreate(&arena));
        ASSERT_NE(pso, nullptr);
        const bool fInArena = reinterpret_cast<uint8_t *>(pso) >= s_ab && reinterpret_cast<uint8_t *>(pso) < s_ab + 4096;
        EXPECT_EQ(fInArena, c.fInArena) << c.cbArena;
        EXPECT_EQ(arena.pbCur, c.fInArena ? arena.pbEnd : pbCurBefore) << c.cbArena;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pso) % 16, 0u);
        EXPECT_EQ(pso->ClassId(), kcidSo);
        EXPECT_TRUE(pso->m_fArenaMade); // an arena was given, whichever memory served
        // The last release destroys it in place: nothing goes back to the heap.
        pso->refcount = 1;
        ReleaseCounted(pso);
        if (!fInArena) {
            // A heap block under an arena is never freed one by one either.
            ::operator delete(static_cast<void *>(pso));
        }
    }
}


// Classes that differ from their parent only in their operations are their
// parent's object under another id: the same size, so the parent's members
// are all they hold.
TEST(ClassFactory, ClassesThatAddNothingHaveTheirParentsSize)
{
    // clang-format off
    constexpr const char *s_apszName[] = {
        // engine objects below CLo
        "CLoAlias", "CShaderSwapDictionary", "CTandem", "CDebugMenuMenu", "CLootTable", "CExperienceTable",
        "CActivityMap", "CAffectMap", "CRule", "CAwarenessState", "CScoringFunctionSet", "CWorld", "CUiTable",
        "CHeightStamp", "CHeightApron", "CFlavor", "CSkeletalTraitDB", "CParticleEmitterNew",
        "CParticleFragmentSet", "CEditorWorld", "CLoList", "CSprigSet", "CBark", "CMeleeImpactSoundArbiter",
        "CMaterialProperties", "CTaskSeparator", "CStoryContext", "CTrophySet", "CTrophyGroup", "CTrophy",
        "CAmbientSpecProbeAtlas", "CPolycutConfig", "CParkourConstants", "CHeroUpgradeManager", "CFileTags",
        "CGearVariant",
        // animations
        "CAnimRunStrafe", "CAnimHorseRun", "CAnimRunAccel", "CAnimPivot", "CAnimBlendBar", "CAnimLadder",
        "CAnimMount", "CAnimVault", "CAnimPath", "CAnimTumble", "CAnimFallDown", "CAnimBlendParkour",
        "CAnimCaptureEventAnim", "CAnimIdle", "CAnimHorseJump", "CAnimSwim", "CAnimGrappleUnbraced",
        "CAnimDirectionChange", "CAnimNpcWounded",
        // below other families
        "CViewImposter", "CViewVisibility", "CLoGroup", "CSprigStaticSet", "CSprigDynamicSet", "CGossipTask",
        "CSagewindArchetypeTaskGroup", "CGearUpgradeTask", "CHeroUpgradeTask", "CGearCosmeticTask",
        "CSagewindArchetypeUpgradeTask", "CAttractFollowBehaviorNode", "CAssaultShapeBehaviorNode",
        "CScramBehaviorNode", "CContainerBehaviorNode", "CSequenceBehaviorNode", "CSelectorBehaviorNode",
        "CPrioritySelectorBehaviorNode", "CApIk", "CApPropRig", "CApJointLimit", "CApIkRp",
        // objects that only stand for their definition
        "CBreakableSequence", "CBreakableGraph", "CMapIconStub", "CSoundBank", "CSoundInfo", "CStory",
        "CTaskGraph", "CWqActivitySet", "CWqActivity", "CWqActivityTask", "CWqActivitySubTask",
        "CWqActivityReward",
        // a skill that is a plain skill with its own operations
        "CAnimPreviewSkill",
        // effect classes that only give a technique an id of its own
        "CFxDeferredObjectCharacterPrelit", "CFxDiagnostic", "CFxMipDisplay", "CFxWispenNoDepth", "CFxClear",
        "CFxCopyTexture", "CFxVisualizeNormals", "CFxCopyTextureBicubic", "CFxCopyTextureShuffle",
        "CFxCopyTextureMadd", "CFxCopyTextureAlphaTest", "CFxCopyTextureStencil", "CFxCopyTextureUint",
        "CFxCopyTextureRamp", "CFxCopyTextureStencilRamp", "CFxCopyGBufferChannel",
        "CFxCopyTextureSingleChannel", "CFxFinalizeHBAO", "CFxCopyImposterShadowAndAo", "CFxDisableSpecular",
        "CFxCopyYCbCr", "CFxCopyGBuffers", "CFxBlendRgba", "CFxDecompress", "CFxDownsampleDepth",
        "CFxMotionBlur", "CFxDepthBlur", "CFxBlurCubemapGgx", "CFxHallucinationLdr", "CFxBilateralGridDebug",
        "CFxOccluder", "CFxResolveShadowMap", "CFxDeferredAmbientOccluderCapsule", "CFxPostBlend", "CFxFXAA",
        "CFxSMAA", "CFxTaa", "CFxDrawAtDepth", "CFxDebugDraw", "CFxDebugDrawTet", "CFxDebugDrawText",
        "CFxDilateImposter", "CFxFlare", "CFxAlbedoNoise", "CFxCalculateSsao", "CFxBilateralUpsample",
        "CFxColorAndDepth", "CFxFinalizeXeGTAO", "CFxDebugWind", "CFxParticleRipple", "CFxParticleUpsample",
        "CFxParticleDownsample", "CFxMaskGen", "CFxCurve",
    };
    // clang-format on
    for (const char *pszName : s_apszName) {
        int32_t cid = ClassIdFromName(pszName);
        ASSERT_GE(cid, 0) << pszName;
        const SClassRecord &rec = g_aclassrec[cid];
        EXPECT_EQ(rec.m_cbInstance, rec.m_pclassrecParent->m_cbInstance) << pszName << " " << cid;
    }
}
