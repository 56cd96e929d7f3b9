#include "ne/core/hashname.h"
#include "ne/script/basic.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"
#include "tests/ne/script/splicetest.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using splicetest::Assemble;

constexpr int32_t kiOnTrigger = 10;

int s_cRan = 0;
bool s_fWait = false;
void *s_pvSelfSeen = nullptr;

void ThunkCallback(void *pvReceiver, void *, uint32_t)
{
    ++s_cRan;
    s_pvSelfSeen = static_cast<CSpliceEnv *>(pvReceiver)->m_pobj;
    if (s_fWait)
        PSpliceThreadCurrent()->WaitNextFrame();
}

// A script class whose variable at offset 8 is the Proc "OnTrigger".
struct SScript
{
    CSpliceAsmImage image;
    SSpliceMember amember[2] = {{0, 0, -1, 0}, {uint64_t(HashName("OnTrigger")), 8, 16, 1}};
    alignas(8) uint8_t abImage[32] = {};
    SpliceClass cls;

    SScript()
    {
        const SSpliceAsmThunk athunk[] = {{"callback", reinterpret_cast<const void *>(&ThunkCallback)}};
        Assemble("gcall x=0 y=0\n.align 8\n.u32 0\n.u64 &callback\nfinish\n", &image, athunk, 1);
        const uint8_t *pbCode = image.PbCode();
        std::memcpy(abImage + 8, &pbCode, sizeof(pbCode));
        cls.m_amember = amember;
        cls.m_cmember = 2;
        cls.m_pbImage = abImage;
        cls.m_cbImage = sizeof(abImage);
    }
};

class CWorldThing : public CBasic
{
public:
    bool FWeakRefs() const override { return true; }
};

TEST(SpliceCallback, TableHoldsEveryCallbackWithItsArguments)
{
    int c = 0;
    while (PSpliceCallbackEntry(c))
        ++c;
    EXPECT_EQ(c, kcSpliceCallback);
    EXPECT_EQ(c, 198);
    const SSpliceCallbackEntry *pentry = PSpliceCallbackEntry(42);
    EXPECT_STREQ(pentry->pszName, "OnObjectVarChanged");
    EXPECT_EQ(pentry->hashName, uint64_t(HashName("OnObjectVarChanged")));
    ASSERT_EQ(pentry->psig->m_cParam, 4);
    EXPECT_EQ(pentry->psig->m_aParam[1].m_splicetype, SpliceTypeFromName("Variant"));
    EXPECT_STREQ(PSpliceCallbackEntry(197)->pszName, "RefreshTrophyUnlocks");
}

TEST(SpliceCallback, CallbackOnAnObjectRunsItsScriptProc)
{
    SScript script;
    CBasic *pobj = new CBasic;
    ++pobj->refcount;
    EXPECT_EQ(PRunSpliceCallback(pobj, kiOnTrigger), nullptr); // no script: nothing runs
    pobj->PushSpliceEnv(PSpliceEnvNew(&script.cls, pobj, nullptr));
    EXPECT_TRUE(FHasSpliceCallback(pobj, kiOnTrigger));
    EXPECT_FALSE(FHasSpliceCallback(pobj, kiOnTrigger + 1));
    s_cRan = 0;
    s_fWait = false;
    EXPECT_EQ(PRunSpliceCallback(pobj, kiOnTrigger), nullptr); // finished
    EXPECT_EQ(s_cRan, 1);
    EXPECT_EQ(s_pvSelfSeen, pobj);
    EXPECT_EQ(PRunSpliceCallback(pobj, kiOnTrigger + 1), nullptr);
    EXPECT_EQ(s_cRan, 1);

    s_fWait = true;
    CSpliceThread *pthread = PRunSpliceCallback(pobj, kiOnTrigger);
    ASSERT_NE(pthread, nullptr); // it waits
    EXPECT_EQ(pthread->m_runState, kSpliceRunSuspended);
    pthread->Abort(); // its suspension's reference goes with it
    pobj->PopSpliceEnv();
    EXPECT_EQ(pobj->spliceEnv, nullptr);
    if (--pobj->refcount == 0)
        DeleteVirtualObject(pobj);
}

uint64_t s_hashLabelSeen = 0;

void ThunkLabel(void *, void *pvBlock, uint32_t)
{
    std::memcpy(&s_hashLabelSeen, pvBlock, sizeof(s_hashLabelSeen));
}

TEST(SpliceCallback, RunOnLabelHandsTheLabelToTheScript)
{
    // "OnLabel" hands its one argument, the block of the call, to a native.
    CSpliceAsmImage image;
    splicetest::AssembleWithThunk("gcall x=8 y=0\n.align 8\n.u32 1\n.u64 &label\nfinish\n", "label",
                                  &ThunkLabel, &image);
    const SSpliceMember amember[] = {{0, 0, -1, 0}, {uint64_t(HashName("OnLabel")), 8, 16, 1}};
    alignas(8) uint8_t abImage[32] = {};
    const uint8_t *pbCode = image.PbCode();
    std::memcpy(abImage + 8, &pbCode, sizeof(pbCode));
    SpliceClass cls;
    cls.m_amember = amember;
    cls.m_cmember = 2;
    cls.m_pbImage = abImage;
    cls.m_cbImage = sizeof(abImage);
    CBasic *pobj = new CBasic;
    ++pobj->refcount;
    s_hashLabelSeen = 0;
    pobj->RunOnLabel(0x5f425cf70d1934afull); // no script: nothing runs
    EXPECT_EQ(s_hashLabelSeen, 0u);
    pobj->PushSpliceEnv(PSpliceEnvNew(&cls, pobj, nullptr));
    pobj->RunOnLabel(0x5f425cf70d1934afull);
    EXPECT_EQ(s_hashLabelSeen, 0x5f425cf70d1934afull);
    pobj->PopSpliceEnv();
    if (--pobj->refcount == 0)
        DeleteVirtualObject(pobj);
}

TEST(SpliceCallback, DestroyingTheObjectAbortsTheThreadRunningItsCode)
{
    SScript script;
    CWorldThing *pobj = new CWorldThing;
    pobj->PushSpliceEnv(PSpliceEnvNew(&script.cls, pobj, nullptr));
    CSpliceEnv *penv = pobj->spliceEnv;
    penv->AddRef();
    s_fWait = true;
    CSpliceThread *pthread = PSpliceThreadNew();
    pthread->AddRef();
    pthread->BeginCall(CLambda{script.image.PbCode(), 0, penv}, 0, nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(pthread->m_runState, kSpliceRunSuspended);
    delete pobj;
    EXPECT_EQ(pthread->m_runState, kSpliceRunDead);
    EXPECT_EQ(pthread->m_endMode, kSpliceEndAborted);
    pthread->Release();
    penv->Release();
}

} // namespace

namespace {

TEST(SpliceCallback, CastsTestTagsAndClassRanges)
{
    static const uint64_t s_atag[] = {0xABCDEF};
    SpliceClass cls;
    cls.m_atag = s_atag;
    cls.m_ctag = 1;
    CBasic *pobj = new CBasic;
    ++pobj->refcount;
    pobj->PushSpliceEnv(PSpliceEnvNew(&cls, pobj, nullptr));
    char sz[64];
    std::snprintf(sz, sizeof(sz), ".u64 0x%" PRIxPTR "\n", reinterpret_cast<uintptr_t>(pobj));
    const struct
    {
        const char *pszCast;
        bool fHolds;
    } acase[] = {{"casttag x=0\n.align 8\n.u64 0xABCDEF\n", true},
                 {"casttag x=0\n.align 8\n.u64 0xABCDE0\n", false},
                 {"casttag x=1\n.align 8\n.u64 0xABCDEF\n", false}, // not a world object
                 {"cast x=0 yz=0x2000\n", true},                    // every class derives from the root
                 {"cast x=0 yz=0x2001\n", false}};
    for (const auto &c : acase) {
        const std::string str = std::string(splicetest::kpszProlog) +
                                "reserve x=8\nreserve x=8\npushdata x=8 y=8\n" + sz + c.pszCast +
                                "pop x=8\nptob x=16\npop x=15\nret x=1 y=1 z=1\n";
        CSpliceAsmImage image;
        Assemble(str, &image);
        uint8_t fResult = 2;
        CSpliceThread *pthread = splicetest::PRun(image, &fResult, kSpliceTypeBool);
        EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned) << c.pszCast;
        EXPECT_EQ(fResult, c.fHolds) << c.pszCast;
        pthread->Release();
    }
    pobj->PopSpliceEnv();
    if (--pobj->refcount == 0)
        DeleteVirtualObject(pobj);
}

} // namespace
