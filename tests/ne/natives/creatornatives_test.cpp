#include "ne/converse/chattermanager.h"
#include "ne/converse/chatterrequest.h"
#include "ne/core/str.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/tamskctx.h"
#include "ne/nav/scoringengine.h"
#include "ne/object/outlineparams.h"
#include "ne/reflect/classfactory.h"
#include "ne/skill/nosethunk.h"
#include "tests/ne/natives/nativebyname.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The object in a result slot, which keeps its reference until DropResult.
template <class T> T *PResult(uint8_t *pb)
{
    return static_cast<T *>(NativeBlock::Val<CBasic *>(pb));
}

void DropResult(uint8_t *pb)
{
    DropObjectRef(reinterpret_cast<CBasic **>(pb));
}

TEST(CreatorNatives, OutlineParamsStartWithTheDefaultOutline)
{
    alignas(16) uint8_t ab[64] = {};
    PfnThunkOfNative("outlpcreate")(nullptr, ab, 0);
    COutlineParams *pparams = PResult<COutlineParams>(ab);
    ASSERT_NE(pparams, nullptr);
    EXPECT_EQ(pparams->ClassId(), kcidOutlineParams);
    EXPECT_EQ(pparams->refcount, 1);
    SOutlineBlock &block = pparams->m_block;
    EXPECT_EQ(block.m_vecHeightRange.x, -0.025f);
    EXPECT_EQ(block.m_uOuterWidthRatio, 0.6f);
    EXPECT_EQ(block.m_fEnabled, 1);
    EXPECT_EQ(block.m_tickApplied, -14400);
    ASSERT_EQ(block.m_arykeyBrightness.C(), 1);
    EXPECT_EQ(block.m_arykeyBrightness.m_pv[0].m_g, 3.0f);
    EXPECT_EQ(block.m_arykeyWidth.m_pv[0].m_g, 0.8f);

    // A reset brings the defaults back with single keys, and keeps the enabled flag.
    block.m_fEnabled = 0;
    block.m_nPriority = 4;
    block.m_arykeyWidth.Append(SOutlineKey{1.0f, 2.0f});
    block.Reset();
    EXPECT_EQ(block.m_fEnabled, 0);
    EXPECT_EQ(block.m_nPriority, 0);
    EXPECT_EQ(block.m_arykeyWidth.C(), 1);
    DropResult(ab);
}

TEST(CreatorNatives, ProfilingContextKeepsNeitherTextNorColour)
{
    alignas(16) uint8_t ab[64] = {};
    CStr str("scope");
    {
        CStr strArg = str;
        const int32_t cRefBefore = str.CRef();
        std::memcpy(ab + 8, static_cast<void *>(&strArg), sizeof(strArg));
        PfnThunkOfNative("rzrcxcreate")(nullptr, ab, 3);
        EXPECT_EQ(str.CRef(), cRefBefore);
    }
    CTamskCtx *pctx = PResult<CTamskCtx>(ab);
    ASSERT_NE(pctx, nullptr);
    EXPECT_EQ(pctx->ClassId(), kcidTamskCtx);
    EXPECT_EQ(str.CRef(), 1);
    DropResult(ab);
}

TEST(CreatorNatives, ScoringEngineStartsIdleAndLinksItsDefinitionWeakly)
{
    constexpr int32_t kcidScoringFunctionSet = 352;
    auto *pbasicSet = static_cast<CBasic *>(PvCreateClassInstance(kcidScoringFunctionSet, nullptr));
    ASSERT_NE(pbasicSet, nullptr);
    for (CBasic *pbasicDef : {pbasicSet, static_cast<CBasic *>(nullptr)}) {
        alignas(16) uint8_t ab[64] = {};
        NativeBlock::Put<CBasic *>(ab + 8, pbasicDef);
        PfnThunkOfNative("screngcreate")(nullptr, ab, 1);
        CScoringEngine *pengine = PResult<CScoringEngine>(ab);
        ASSERT_NE(pengine, nullptr);
        EXPECT_EQ(pengine->ClassId(), kcidScoringEngine);
        EXPECT_EQ(pengine->m_state, -1);
        EXPECT_EQ(pengine->m_searchk, -1);
        EXPECT_EQ(pengine->m_fTightenBound, 1);
        EXPECT_FALSE(pengine->FPoll()); // no search has finished
        EXPECT_EQ(reinterpret_cast<CBasic *>(pengine->m_pscrfns), pbasicDef);
        if (pbasicDef) {
            // The definition going clears the engine's link to it.
            DeleteVirtualObject(pbasicSet);
            EXPECT_EQ(pengine->m_pscrfns, nullptr);
        }
        DropResult(ab);
    }
}

// pchatreqcreate (chatk, step) -> CChatterRequest: the result at 0, then the kind and the speaker.
CChatterRequest *PRequestThroughNative(uint8_t *pb, int32_t chatk)
{
    NativeBlock::Put<int32_t>(pb + 8, chatk);
    NativeBlock::Put<CStep *>(pb + 16, nullptr);
    PfnThunkOfNative("pchatreqcreate")(nullptr, pb, 3);
    return PResult<CChatterRequest>(pb);
}

TEST(CreatorNatives, ChatterRequestsAreQueuedOrRejectedByTheirKindsState)
{
    alignas(16) uint8_t ab[64] = {};
    EXPECT_EQ(PRequestThroughNative(ab, 3), nullptr); // no manager

    constexpr int32_t kchatkGreetHero = 38;
    auto *pchattermgr = static_cast<CChatterManager *>(PvCreateClassInstance(kcidChatterManager, nullptr));
    ASSERT_NE(pchattermgr, nullptr);
    EXPECT_EQ(PRequestThroughNative(ab, kchatkGreetHero), nullptr); // not added: chatter is off
    pchattermgr->OnAdd();
    pchattermgr->m_akind[1].m_state = 0;
    pchattermgr->m_akind[2].m_state = 4;
    pchattermgr->m_akind[4].m_uProbability = 0.0f;
    const struct
    {
        int32_t chatk, state, chatrejk;
    } acase[] = {
        {kchatkGreetHero, CChatterRequest::kstateQueued, -1},
        {1, CChatterRequest::kstateRejected, kchatrejkOnCooldown},
        {2, CChatterRequest::kstateRejected, kchatrejkPlaying},
        {4, CChatterRequest::kstateRejected, kchatrejkProbability},
        {kcchatk, CChatterRequest::kstateRejected, -1}, // names no kind
        {-1, CChatterRequest::kstateRejected, -1},
    };
    int32_t nSerialLast = 0;
    for (const auto &c : acase) {
        CChatterRequest *prequest = PRequestThroughNative(ab, c.chatk);
        ASSERT_NE(prequest, nullptr) << c.chatk;
        EXPECT_EQ(prequest->m_state, c.state) << c.chatk;
        EXPECT_EQ(prequest->m_chatrejk, c.chatrejk) << c.chatk;
        EXPECT_GT(prequest->m_nSerial, nSerialLast);
        nSerialLast = prequest->m_nSerial;
        // The slot's reference, and the kind's while it is queued; the handle's is gone.
        EXPECT_EQ(prequest->refcount, c.state == CChatterRequest::kstateQueued ? 2 : 1) << c.chatk;
        DropResult(ab);
    }
    EXPECT_EQ(pchattermgr->m_akind[kchatkGreetHero].m_aryprequest.C(), 1);

    // A rejection does not overwrite an earlier end.
    CChatterRequest *prequest = pchattermgr->m_akind[kchatkGreetHero].m_aryprequest.m_pv[0];
    prequest->Finish(kchatrejkAbortedFromSplice);
    prequest->Finish(kchatrejkDefeated);
    EXPECT_EQ(prequest->m_chatrejk, kchatrejkAbortedFromSplice);

    pchattermgr->OnRemove();
    EXPECT_EQ(CChatterManager::PChatterManager(), nullptr);
    EXPECT_EQ(PRequestThroughNative(ab, kchatkGreetHero), nullptr);
    DeleteVirtualObject(pchattermgr);
}

TEST(CreatorNatives, NosesAreListedInCreationOrderAndNilMakesNone)
{
    const auto PNose = [](uint8_t *pb, int32_t nosetk) {
        NativeBlock::Put<int32_t>(pb + 8, nosetk);
        PfnThunkOfNative("nosetcreate")(nullptr, pb, 1);
        return PResult<CNoseThunk>(pb);
    };
    alignas(16) uint8_t abA[64] = {}, abB[64] = {}, abNil[64] = {};
    const int cnoseBefore = CNoseThunk::AryLive().C();
    EXPECT_EQ(PNose(abNil, knosetkNone), nullptr);
    CNoseThunk *pnoseA = PNose(abA, knosetkScriptDriven);
    CNoseThunk *pnoseB = PNose(abB, knosetkPlayerDriven);
    ASSERT_TRUE(pnoseA && pnoseB);
    EXPECT_EQ(pnoseA->ClassId(), kcidNoseThunk);
    EXPECT_EQ(pnoseA->m_nosetk, knosetkScriptDriven);
    ASSERT_EQ(CNoseThunk::AryLive().C(), cnoseBefore + 2);
    EXPECT_EQ(CNoseThunk::AryLive().m_pv[cnoseBefore], pnoseA);

    // Switched off, a nose keeps limits that were set and drops its point and speed.
    for (CNoseThunk *pnose : {pnoseA, pnoseB}) {
        pnose->m_posLimitEnd = SVec4{5, 0, 0, 1};
        pnose->m_pos = SVec4{1, 2, 3, 1};
        pnose->m_vel = SVec4{4, 0, 0, 0};
    }
    pnoseA->m_fLimitsSet = 1;
    pnoseA->KindSet(knosetkNone);
    pnoseB->KindSet(knosetkNone);
    EXPECT_EQ(pnoseA->m_posLimitEnd.x, 5.0f);
    EXPECT_EQ(pnoseB->m_posLimitEnd.x, 0.0f);
    for (CNoseThunk *pnose : {pnoseA, pnoseB})
        EXPECT_TRUE(pnose->m_pos.x == 0 && pnose->m_vel.x == 0);

    DropResult(abA);
    ASSERT_EQ(CNoseThunk::AryLive().C(), cnoseBefore + 1);
    EXPECT_EQ(CNoseThunk::AryLive().m_pv[cnoseBefore], pnoseB);
    DropResult(abB);
    EXPECT_EQ(CNoseThunk::AryLive().C(), cnoseBefore);
}

} // namespace
