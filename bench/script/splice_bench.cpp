// Script calls and loop steps against Lua 5.4 doing the same: ns per call of a recursive
// fib(27) and per step of an empty counted loop.

#include "ne/script/spliceenv.h"
#include "ne/script/splicethread.h"
#include "ne/script/spliceverify.h"
#include "tools/spliceasm/spliceasm.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

#if QM_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int kFibN = 27;
constexpr int kcFibCalls = 2 * 317811 - 1; // calls of fib(27): twice fib(28), less one
constexpr int kcLoopSteps = 1000000;

// fib(n): n below 2 returns n, else fib(n - 1) + fib(n - 2), each call in a scope of its own.
constexpr const char *kpszFibHead = R"(
fib:
    scopeframe yz=8
    .u64 0
    .u32 64
    argtolocal x=4 y=4 z=2
    .u32 0
    reserve x=4
    reserve x=4
    ldlocal x=4 y=0
    .u32 0
    pushdata x=4 y=4
    .i32 2
    ilt
    pop x=11
    brfalse yz=@recurse
    reserve x=4
    ldlocal x=4 y=0
    .u32 0
    ret x=8 y=4 z=2
recurse:
    reserve x=4                 ; the sum
)";

// Calls fib(n - k) into a new slot; cbPop covers the Proc and the padding before it.
std::string FibCallText(int k, int cbPop)
{
    return "reserve x=4\nreserve x=4\nreserve x=4\nldlocal x=4 y=0\n.u32 0\npushdata x=4 y=4\n.i32 " +
           std::to_string(k) +
           "\nisub\npop x=8\npushdata x=24 y=8\n.u64 @fib\n.u64 0\n.u64 0\ncall x=" + std::to_string(cbPop) +
           "\npop x=4\n";
}

std::string FibText()
{
    return std::string(kpszFibHead) + FibCallText(1, 28) + FibCallText(2, 24) +
           "iadd\npop x=8\nret x=8 y=4 z=2\n";
}

std::string LoopText()
{
    return "reserve x=4\npushdata x=4 y=4\n.i32 " + std::to_string(kcLoopSteps) +
           "\npushdata x=4 y=4\n.i32 0\nloop:\nloopstep yz=@done\nbr yz=@loop\ndone:\nfinish\n";
}

bool FAssemble(const std::string &str, CSpliceAsmImage *pimage)
{
    std::string strError;
    SSpliceVerifyLimits limits;
    limits.cbFrame = 256;
    if (FSpliceAssemble(str, nullptr, 0, pimage, &strError) &&
        FSpliceCodeAccept(pimage->PbCode(), pimage->Cb(), limits, "a benchmark", nullptr, &strError))
        return true;
    std::fprintf(stderr, "splice_bench: %s\n", strError.c_str());
    return false;
}

int32_t RunSplice(const CSpliceAsmImage &image, const SSpliceSignature *psig, const void *const *apvArg)
{
    int32_t nResult = 0;
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    pthread->BeginCall(CLambda{image.PbCode(), 0, nullptr}, kSpliceTypeInt, psig, apvArg, &nResult, 2);
    pthread->Release();
    return nResult;
}

void BM_SpliceFibCall(benchmark::State &state)
{
    CSpliceAsmImage image;
    if (!FAssemble(FibText(), &image)) {
        state.SkipWithError("assembly failed");
        return;
    }
    static const SSpliceParam s_aparam[] = {{0, 0, kSpliceTypeInt}};
    const SSpliceSignature sig = {1, 1, s_aparam};
    const int32_t n = kFibN;
    const void *apvArg[] = {&n};
    for (auto _ : state)
        benchmark::DoNotOptimize(RunSplice(image, &sig, apvArg));
    if (RunSplice(image, &sig, apvArg) != 196418)
        state.SkipWithError("fib(27) is not 196418");
    state.counters["ns_per_call"] = benchmark::Counter(
        double(state.iterations()) * kcFibCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpliceFibCall)->Unit(benchmark::kMillisecond);

void BM_SpliceLoopStep(benchmark::State &state)
{
    CSpliceAsmImage image;
    if (!FAssemble(LoopText(), &image)) {
        state.SkipWithError("assembly failed");
        return;
    }
    for (auto _ : state)
        RunSplice(image, nullptr, nullptr);
    state.counters["ns_per_step"] = benchmark::Counter(
        double(state.iterations()) * kcLoopSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpliceLoopStep)->Unit(benchmark::kMillisecond);

#if QM_HAVE_LUA
lua_State *PLuaWith(const char *pszChunk)
{
    lua_State *plua = luaL_newstate();
    luaL_openlibs(plua);
    if (luaL_dostring(plua, pszChunk) != LUA_OK) {
        lua_close(plua);
        return nullptr;
    }
    return plua;
}

void BM_LuaFibCall(benchmark::State &state)
{
    lua_State *plua =
        PLuaWith("function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end");
    if (!plua) {
        state.SkipWithError("Lua chunk failed");
        return;
    }
    for (auto _ : state) {
        lua_getglobal(plua, "fib");
        lua_pushinteger(plua, kFibN);
        lua_call(plua, 1, 1);
        benchmark::DoNotOptimize(lua_tointeger(plua, -1));
        lua_pop(plua, 1);
    }
    lua_close(plua);
    state.counters["ns_per_call"] = benchmark::Counter(
        double(state.iterations()) * kcFibCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LuaFibCall)->Unit(benchmark::kMillisecond);

void BM_LuaLoopStep(benchmark::State &state)
{
    lua_State *plua =
        PLuaWith(("function loop() for i = 1, " + std::to_string(kcLoopSteps) + " do end end").c_str());
    if (!plua) {
        state.SkipWithError("Lua chunk failed");
        return;
    }
    for (auto _ : state) {
        lua_getglobal(plua, "loop");
        lua_call(plua, 0, 0);
    }
    lua_close(plua);
    state.counters["ns_per_step"] = benchmark::Counter(
        double(state.iterations()) * kcLoopSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LuaLoopStep)->Unit(benchmark::kMillisecond);
#endif

} // namespace
