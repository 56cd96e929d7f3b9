#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/object/so.h"
#include "ne/script/basic.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/splicepropblock.h"
#include "ne/script/splicethread.h"
#include "ne/script/spliceverify.h"
#include "ne/symbols/memberfn.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "tests/ne/script/splicetest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// An object whose members a block sets.
struct STarget : CBasic
{
    CBasic *pobjRef = reinterpret_cast<CBasic *>(0x1);
    int32_t n = 0;
};

// A block written word by word: 8-aligned, as compiled code is.
class CBlock
{
public:
    template <class T> void Put(size_t ib, T t)
    {
        if (m_aqw.size() * 8 < ib + sizeof(T))
            m_aqw.resize((ib + sizeof(T) + 7) / 8);
        std::memcpy(reinterpret_cast<uint8_t *>(m_aqw.data()) + ib, &t, sizeof(T));
    }
    void Word(size_t ib, uint8_t op, uint8_t x, uint16_t yz)
    {
        Put<uint32_t>(ib, uint32_t(op) | uint32_t(x) << 8 | uint32_t(yz) << 16);
    }
    size_t Cb() const { return m_aqw.size() * 8; }
    SSplicePropBlock Block(uint8_t refMode) const
    {
        return {reinterpret_cast<const uint8_t *>(m_aqw.data()), refMode};
    }

private:
    std::vector<uint64_t> m_aqw;
};

size_t IbOf(const STarget &target, const void *pvMember)
{
    return size_t(static_cast<const uint8_t *>(pvMember) - reinterpret_cast<const uint8_t *>(&target));
}

// Opcode 25 storing a class-typed reference at the pointer member, then opcode 14 storing an
// int, then the end.
CBlock BlockRefThenInt(const STarget &target, int32_t cid, const void *pvRef, int32_t n)
{
    CBlock block;
    block.Word(0, 25, 0, uint16_t(kSpliceTypeObjectBit | cid));
    block.Put<uint32_t>(4, uint32_t(IbOf(target, &target.pobjRef)));
    block.Put<const void *>(56, pvRef); // the value area at p0 + 48
    block.Word(64, 14, 0, kSpliceTypeInt);
    block.Put<uint32_t>(68, uint32_t(IbOf(target, &target.n)));
    block.Put<int32_t>(96, n); // after the resolver delegate at q0 = 72
    block.Word(100, 0, 0, 0);
    return block;
}

class SplicePropertyBlock : public testing::Test
{
protected:
    SplicePropertyBlock()
    {
        m_set.m_aplo.Append(&m_lo);
        m_set.m_aplo.Append(&m_so);
        m_proxy.m_pspawnset = &m_set;
    }
    ~SplicePropertyBlock() override
    {
        m_proxy.m_pspawnset = nullptr;
        m_set.m_aplo.Free();
    }

    CLo m_lo;
    CSo m_so;
    CSpawnSet m_set;
    CProxyFile m_proxy;
};

TEST_F(SplicePropertyBlock, LinkReferencesResolveByIndexAndClass)
{
    const struct
    {
        const char *pszName;
        int32_t iLink; // member 0 is a plain world object, member 1 a solid one
    } acase[] = {
        {"MemberOfTheClass", 1},
        {"IndexMinusOneIsNull", -1},
        {"UnrelatedClassIsNull", 0},
        {"OutsideTheGroupIsNull", 7},
    };
    for (const auto &c : acase) {
        STarget target;
        const int32_t iLink = c.iLink;
        CBlock block = BlockRefThenInt(target, kcidSo, &iLink, 5);
        ApplySplicePropertyBlock(block.Block(kSpliceRefByLink), &target, &m_proxy, nullptr);
        CBasic *pobjExpected = c.iLink == 1 ? static_cast<CBasic *>(&m_so) : nullptr;
        EXPECT_EQ(target.pobjRef, pobjExpected) << c.pszName;
        EXPECT_EQ(target.n, 5) << c.pszName; // the block goes on after a null
    }
}

TEST_F(SplicePropertyBlock, BlockStartingWithNopDoesNothing)
{
    STarget target;
    const int32_t iLink = 1;
    CBlock block = BlockRefThenInt(target, kcidSo, &iLink, 5);
    block.Word(0, 0, 0, 0);
    ApplySplicePropertyBlock(block.Block(kSpliceRefByLink), &target, &m_proxy, nullptr);
    EXPECT_EQ(target.pobjRef, reinterpret_cast<CBasic *>(0x1));
    EXPECT_EQ(target.n, 0);
}

// Setter thunks of STarget: the value in native form at pvValue.
void *SetRefThunk(void *pvThis, void *pvValue, int32_t)
{
    std::memcpy(&static_cast<STarget *>(pvThis)->pobjRef, pvValue, sizeof(CBasic *));
    return nullptr;
}
void *SetIntThunk(void *pvThis, void *pvValue, int32_t)
{
    std::memcpy(&static_cast<STarget *>(pvThis)->n, pvValue, sizeof(int32_t));
    return nullptr;
}

TEST_F(SplicePropertyBlock, AccessorStoresResolveReferencesAndCallTheirSetters)
{
    const struct
    {
        const char *pszName;
        int32_t iLink;
    } acase[] = {
        {"MemberOfTheClass", 1},
        {"UnrelatedClassIsNull", 0},
    };
    // Opcode 20 with its delegate inline, then 24 through a member record, then the end.
    alignas(8) static uint8_t s_abRecord[48];
    const SMemberFn mfnSetInt = {&SetIntThunk, 0};
    std::memcpy(s_abRecord, &mfnSetInt, sizeof(mfnSetInt));
    for (const auto &c : acase) {
        STarget target;
        CBlock block;
        block.Word(0, 20, 0, uint16_t(kSpliceTypeObjectBit | kcidSo));
        block.Put<SMemberFn>(8, {&SetRefThunk, 0});
        block.Put<const void *>(56, &c.iLink); // the value area at p0 + 48
        block.Word(64, 24, 0, kSpliceTypeInt);
        block.Put<const void *>(72, s_abRecord);
        block.Put<int32_t>(96, 9); // the value area at q0 + 24
        block.Word(100, 0, 0, 0);
        ApplySplicePropertyBlock(block.Block(kSpliceRefByLink), &target, &m_proxy, nullptr);
        EXPECT_EQ(target.pobjRef, c.iLink == 1 ? static_cast<CBasic *>(&m_so) : nullptr) << c.pszName;
        EXPECT_EQ(target.n, 9) << c.pszName;
    }
}

int32_t s_anSiteSeen[2];
uint32_t s_grfSiteSeen = 0;
int s_cSiteCalls = 0;

void ThunkSiteSeen(void *, void *pvBlock, uint32_t grf)
{
    std::memcpy(s_anSiteSeen, pvBlock, sizeof(s_anSiteSeen));
    s_grfSiteSeen = grf;
    ++s_cSiteCalls;
}

TEST_F(SplicePropertyBlock, NativeCallSiteMapsTheBlockToTheNativesOrderWhenBound)
{
    // The block names (a, b); the native takes (b, a).
    auto psite = std::make_unique<SCallSite>();
    psite->m_aarg[0] = {0xA, kSpliceTypeInt, 0, 0};
    psite->m_aarg[1] = {0xB, kSpliceTypeInt, 0, 0};
    psite->m_aparam[0] = {0xB, kSpliceTypeInt, 0, 0};
    psite->m_aparam[1] = {0xA, kSpliceTypeInt, 0, 0};
    psite->m_cArg = psite->m_cParam = 2;
    psite->m_grfSupplied = 3;
    ReconcileFieldLayout(psite.get());
    CBlock block;
    block.Word(0, 28, 4, 0);
    block.Put<const SCallSite *>(8, psite.get());
    block.Put<void (*)(void *, void *, uint32_t)>(16, &ThunkSiteSeen);
    block.Put<int32_t>(40, 8);
    block.Put<int32_t>(48, 11); // the block at p0 + 40
    block.Put<int32_t>(52, 22);
    block.Word(56, 0, 0, 0);
    STarget target;
    s_cSiteCalls = 0;
    ApplySplicePropertyBlock(block.Block(kSpliceRefByLink), &target, &m_proxy, nullptr);
    ASSERT_EQ(s_cSiteCalls, 1);
    EXPECT_EQ(s_anSiteSeen[0], 22);
    EXPECT_EQ(s_anSiteSeen[1], 11);
    EXPECT_EQ(s_grfSiteSeen, 3u);
    // A record bound to no native is stepped over.
    psite->m_fBound = 0;
    ApplySplicePropertyBlock(block.Block(kSpliceRefByLink), &target, &m_proxy, nullptr);
    EXPECT_EQ(s_cSiteCalls, 1);
}

TEST(SplicePropertyBlockVerify, ValuesAndTheEndMustLieInsideTheSection)
{
    STarget target;
    const int32_t iLink = 0;
    CBlock block = BlockRefThenInt(target, kcidSo, &iLink, 5);
    size_t ib = 0;
    std::string strError;
    const uint8_t *pb = block.Block(kSpliceRefByLink).pbCode;
    EXPECT_TRUE(FSpliceVerifyPropertyBlock(pb, block.Cb(), &ib, &strError)) << strError;
    // Cut inside the int store's value, then before the ending word.
    EXPECT_FALSE(FSpliceVerifyPropertyBlock(pb, 98, &ib, &strError));
    EXPECT_EQ(ib, 64u);
    EXPECT_FALSE(FSpliceVerifyPropertyBlock(pb, 100, &ib, &strError));
    EXPECT_EQ(ib, 100u);
}

CSpliceThread *s_pthreadCalled = nullptr;
int s_cMarked = 0;

void ThunkWaitFrame(void *, void *, uint32_t)
{
    s_pthreadCalled = PSpliceThreadCurrent();
    s_pthreadCalled->AddRef();
    s_pthreadCalled->WaitNextFrame();
}

void ThunkMarked(void *, void *, uint32_t)
{
    ++s_cMarked;
}

TEST_F(SplicePropertyBlock, CalledFunctionThatWaitsRunsOnWhenResumed)
{
    // The function: wait for the next frame, then mark.
    const SSpliceAsmThunk athunk[] = {{"waitframe", reinterpret_cast<const void *>(&ThunkWaitFrame)},
                                      {"mark", reinterpret_cast<const void *>(&ThunkMarked)}};
    CSpliceAsmImage image;
    splicetest::Assemble("gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &waitframe\n"
                         "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &mark\nabort\n",
                         &image, athunk, 2);
    // The target's class: a Proc variable "Setup" at offset 8.
    const uint64_t hashSetup = uint64_t(HashName("Setup"));
    static const SSpliceMember s_amember[] = {{0, 0, -1, 0}, {hashSetup, 8, 16, 1}};
    static const uint8_t s_abImage[64] = {};
    SpliceClass cls;
    cls.m_amember = s_amember;
    cls.m_cmember = 2;
    cls.m_pbImage = s_abImage;
    cls.m_cbImage = sizeof(s_abImage);
    STarget target;
    target.refcount = 1; // the test's: the called thread counts it as its self object
    target.PushSpliceEnv(PSpliceEnvNew(&cls, nullptr, nullptr));
    CSpliceEnv *penvProc = PSpliceEnvNew(splicetest::PClassPlain(), nullptr, nullptr);
    const CLambda lam = {image.PbCode(), 0, penvProc};
    target.spliceEnv->StoreValue(8, &lam, kVarkProc);
    penvProc->Release();

    CBlock block;
    block.Word(0, 34, 8, 0); // X = block alignment, no result, no fix-ups
    block.Put<uint64_t>(8, hashSetup);
    block.Put<uint32_t>(16, 0); // supplied mask
    block.Put<uint64_t>(24, 0); // parameter types
    block.Put<int32_t>(32, 0);  // parameter count
    block.Put<int32_t>(40, 0);  // required count
    block.Put<int32_t>(44, 0);  // block size
    block.Word(48, 0, 0, 0);
    s_pthreadCalled = nullptr;
    s_cMarked = 0;
    g_frameclock.m_aclk[CLOCKK_Game] = STickClock{100, 1.0f / 30, 0, 1};
    ApplySplicePropertyBlock(block.Block(kSpliceRefByName), &target, nullptr, nullptr);
    ASSERT_NE(s_pthreadCalled, nullptr);
    EXPECT_EQ(s_pthreadCalled->m_runState, kSpliceRunSuspended);
    EXPECT_EQ(s_pthreadCalled->m_cRef, 2); // its own and the test's: the block released its own
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 101;
    ResumeSpliceThreadsTick();
    EXPECT_EQ(s_cMarked, 1);
    s_pthreadCalled->Release();
    target.ReleaseSpliceLocals();
}

} // namespace
