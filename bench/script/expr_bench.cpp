// Condition programs and polled waitables against plain C++ doing the same work: a compiled
// "or(AnyAttack, AnyCancel, AnyDash)" against the same window test written directly, and one
// poll of 1,000 listed waitables against a loop over their conditions.

#include "ne/anim/animset.h"
#include "ne/character/step.h"
#include "ne/converse/conversestate.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/script/exprdialect1.h"
#include "ne/script/splicewaitable.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int32_t kwinkTransition = 16;
constexpr int kcWaitable = 1000;

// A character in a transition window with an id that none of the three names has.
struct SCharacter
{
    CStep step;
    CAnimSet animset;

    SCharacter()
    {
        step.m_pAnimSet = &animset;
        for (int i = 0; i < 8; ++i)
            animset.m_awindowActive.push_back({kwinkTransition, -1, nullptr, uint64_t(1000 + i)});
        animset.m_awindowActive.push_back({kwinkTransition, -1, nullptr, uint64_t(HashName("AnyDash"))});
    }
    ~SCharacter() { step.m_pAnimSet = nullptr; }
};

void BM_ConditionProgram(benchmark::State &state)
{
    SCharacter character;
    CExprDialect1Ctx ctx(-1, &character.step, nullptr);
    CExprProgram prog;
    CStr strError;
    if (!ctx.FCompileText(0, CStr("or(AnyAttack, AnyCancel, AnyDash)"), &strError, &prog)) {
        state.SkipWithError(strError.Psz());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FRunProgram(&ctx, prog.Pb(), prog.Cb(), 0));
}
BENCHMARK(BM_ConditionProgram);

void BM_ConditionInCpp(benchmark::State &state)
{
    SCharacter character;
    CExprDialect1Ctx ctx(-1, &character.step, nullptr);
    const uint64_t aid[] = {uint64_t(HashName("AnyAttack")), uint64_t(HashName("AnyCancel")),
                            uint64_t(HashName("AnyDash"))};
    for (auto _ : state) {
        bool f = false;
        for (uint64_t id : aid)
            f = f || CExprDialect1Ctx::FListHasWindow(ctx.m_listSubject, kwinkTransition, id);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ConditionInCpp);

void BM_PollListedWaitables(benchmark::State &state)
{
    g_frameclock.m_aclk[CLOCKK_Frame].m_dt = 1.0f / 30;
    g_conversestate.m_nWatched = 5; // never done: every poll tests every waitable
    std::vector<CSpliceWaitableFlag *> apwait;
    for (int i = 0; i < kcWaitable; ++i)
        apwait.push_back(new CSpliceWaitableFlag);
    for (auto _ : state)
        PollSpliceWaitablesTick();
    for (CSpliceWaitableFlag *pwait : apwait)
        pwait->Unlist();
    state.SetItemsProcessed(state.iterations() * kcWaitable);
}
BENCHMARK(BM_PollListedWaitables);

void BM_PollPlainLoop(benchmark::State &state)
{
    g_conversestate.m_nWatched = 5;
    std::vector<const int32_t *> apn(kcWaitable, &g_conversestate.m_nWatched);
    for (auto _ : state) {
        int c = 0;
        for (const int32_t *pn : apn)
            c += *pn == -1;
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations() * kcWaitable);
}
BENCHMARK(BM_PollPlainLoop);

} // namespace
