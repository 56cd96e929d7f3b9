#include "ne/gfx/pipelinestatetable.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/commandcontext.h"
#include "ne/render/csfile.h"
#include "ne/render/gpujob.h"
#include "ne/render/techniqueref.h"
#include "tests/support/loadhook.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Programs made by their class factory and linked through their load hooks.
class TechniqueRefTest : public ::testing::Test
{
protected:
    SCsFile *PProgram(uint64_t hash, const char *pszCode)
    {
        auto *pcsfile = static_cast<SCsFile *>(g_aclassrec[kcidCsFile].m_pfnCreate(nullptr));
        pcsfile->m_hashName = hash;
        pcsfile->m_pvBytecode = pszCode;
        pcsfile->m_cbBytecode = uint32_t(std::strlen(pszCode));
        m_vecpcsfile.push_back(pcsfile);
        return pcsfile;
    }

    void TearDown() override
    {
        g_arycsfile.m_c = 0;
        for (SCsFile *pcsfile : m_vecpcsfile)
            g_aclassrec[kcidCsFile].m_pfnDestroy(pcsfile);
    }

    std::vector<SCsFile *> m_vecpcsfile;
};

TEST_F(TechniqueRefTest, ProgramStartsUnnamedAndUnnamedProgramsAreNotListed)
{
    SCsFile *pcsfile = PProgram(~0ull, "x");
    EXPECT_EQ(pcsfile->m_cid, kcidCsFile);
    EXPECT_EQ(pcsfile->m_pref, nullptr);
    RunHook(pcsfile, kslotActivate);
    EXPECT_EQ(g_arycsfile.C(), 0);
}

TEST_F(TechniqueRefTest, ResolvesOnceAndUnlinkClearsEveryBoundReference)
{
    SCsFile *pcsA = PProgram(0xA, "program a");
    SCsFile *pcsA2 = PProgram(0xA, "program a, later");
    SCsFile *pcsB = PProgram(0xB, "program b");
    pcsB->m_acSlot[2] = 1;
    for (SCsFile *pcsfile : {pcsA, pcsB, pcsA2})
        RunHook(pcsfile, kslotActivate);
    ASSERT_EQ(g_arycsfile.C(), 3);

    STechniqueRef refA1, refA2, refB, refNone;
    InitHashRef(&refA1, 0xA);
    InitHashRef(&refA2, 0xA);
    InitHashRef(&refB, 0xB);
    InitHashRef(&refNone, 0xC);

    CPipelineState *ppso = ResolveTechniqueRef(&refA1);
    ASSERT_NE(ppso, nullptr);
    EXPECT_EQ(refA1.pcsfile, pcsA) << "the first program of the hash";
    EXPECT_EQ(refA1.fSrtOnly, 1);
    EXPECT_EQ(ppso->m_abBytecode.size(), 9u);
    EXPECT_TRUE(ppso->m_fSrtOnly);
    EXPECT_EQ(ResolveTechniqueRef(&refA1), ppso);
    EXPECT_EQ(ResolveTechniqueRef(&refA2), ppso) << "equal bytecode shares one state";
    EXPECT_NE(ResolveTechniqueRef(&refB), ppso);
    EXPECT_EQ(refB.fSrtOnly, 0);
    EXPECT_EQ(ResolveTechniqueRef(&refNone), nullptr);
    EXPECT_EQ(refNone.pcsfile, nullptr);

    // A released reference leaves the program's bound list, so the program's unlink never
    // reaches it once its owner frees it.
    auto *prefOwned = new STechniqueRef;
    InitHashRef(prefOwned, 0xA);
    ResolveTechniqueRef(prefOwned);
    EXPECT_EQ(pcsA->m_pref, prefOwned);
    ReleaseTechniqueRef(prefOwned);
    EXPECT_EQ(prefOwned->pcsfile, nullptr);
    EXPECT_EQ(prefOwned->hash, 0xAu);
    delete prefOwned;
    for (const STechniqueRef *pref = pcsA->m_pref; pref; pref = pref->prefNextBound)
        EXPECT_TRUE(pref == &refA1 || pref == &refA2);

    // The last program takes the unlinked one's place.
    RunHook(pcsA, kslotDeactivate);
    EXPECT_EQ(g_arycsfile.C(), 2);
    EXPECT_EQ(g_arycsfile[0], pcsA2);
    EXPECT_EQ(refA1.pcsfile, nullptr);
    EXPECT_EQ(refA2.pcsfile, nullptr);
    EXPECT_EQ(refB.pcsfile, pcsB) << "bound elsewhere, untouched";

    // Resolved again, a reference finds the program that is linked now.
    ResolveTechniqueRef(&refA1);
    EXPECT_EQ(refA1.pcsfile, pcsA2);
    EXPECT_EQ(pcsA2->m_pref, &refA1);
    RunHook(pcsA, kslotActivate);
    ResolveTechniqueRef(&refA1);
    EXPECT_EQ(refA1.pcsfile, pcsA2) << "kept from the first resolution";

    for (SCsFile *pcsfile : {pcsA, pcsA2, pcsB})
        RunHook(pcsfile, kslotDeactivate);
    EXPECT_EQ(g_arycsfile.C(), 0);
    EXPECT_EQ(refB.pcsfile, nullptr);
}

TEST_F(TechniqueRefTest, UsingAReferenceSetsTheContextsComputeState)
{
    SCsFile *pcsfile = PProgram(0xD, "program d");
    pcsfile->m_acSlot[0] = 2;
    RunHook(pcsfile, kslotActivate);
    STechniqueRef ref;
    InitHashRef(&ref, 0xD);
    CPipelineState *ppso = ResolveTechniqueRef(&ref);

    CCommandContext ctx;
    UseTechnique(&ref, &ctx);
    EXPECT_EQ(ctx.m_prefCompute, &ref);
    EXPECT_EQ(ctx.m_fComputeSrtOnly, 0) << "the program binds through tables";
    EXPECT_EQ(ctx.m_ppsoCompute, ppso);
    EXPECT_EQ(ctx.m_fComputeStateChanged, 1);
    ctx.m_fComputeStateChanged = 0;
    UseTechnique(&ref, &ctx);
    EXPECT_EQ(ctx.m_fComputeStateChanged, 0) << "the same state again changes nothing";

    // On a GPU job's context the same, and its pending state word is applied.
    CGpuJob job;
    job.m_ctx.m_fCompute = true;
    job.m_wStatePending = 0x0102;
    UseComputeTechnique(&ref, &job);
    EXPECT_EQ(job.m_ctx.m_prefCompute, &ref);
    EXPECT_EQ(job.m_ctx.m_ppsoCompute, ppso);
    EXPECT_EQ(job.m_ctx.m_fComputeStateChanged, 1);
    EXPECT_EQ(job.m_wStateApplied, 0x0102);
    RunHook(pcsfile, kslotDeactivate);
}

} // namespace
