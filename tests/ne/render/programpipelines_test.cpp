#include "ne/gfx/pipelinestatetable.h"
#include "tests/ne/render/fxfixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

SPsoCacheRecord RecordOf(uint32_t hashProgram, uint32_t hashKey, uint8_t bMark)
{
    SPsoCacheRecord rec = {};
    rec.hash = hashKey;
    std::memcpy(rec.abKey, &hashProgram, sizeof(hashProgram));
    rec.abKey[8] = bMark;
    return rec;
}

// A table of its own, so the global one's index is not disturbed; the technique still hands its
// states to the global table when it is destroyed, which finds nothing of it there.
TEST(ProgramPipelines, LoadCreatesTheRememberedStatesAndReleaseFilesThemBack)
{
    CPipelineStateTable table;
    STestEffect fx;
    fx.pfxfile->m_hashName = 0xEFF;
    fx.atd[0].hashName = 0x7EC;
    CFx *pfx = fx.PFxAlone();
    const uint32_t hashProgram = CPipelineStateTable::ProgramHashOf(0x7EC, 0xEFF);
    ASSERT_EQ(CPipelineStateTable::ProgramHashOf(pfx), hashProgram);

    EXPECT_TRUE(table.FAddCacheRecord(RecordOf(hashProgram, 0x11, 1)));
    EXPECT_TRUE(table.FAddCacheRecord(RecordOf(hashProgram, 0x22, 2)));
    EXPECT_FALSE(table.FAddCacheRecord(RecordOf(hashProgram, 0x22, 3))) << "a duplicate key";
    EXPECT_TRUE(table.FAddCacheRecord(RecordOf(hashProgram + 1, 0x33, 4))) << "another program";
    EXPECT_EQ(table.CGraphicsState(), 0) << "keys are registered without objects";

    table.OnProgramLoad(pfx);
    ASSERT_EQ(pfx->m_arypso.C(), 2);
    EXPECT_EQ(pfx->m_arypso[0]->m_abKey[8], 1);
    EXPECT_EQ(pfx->m_arypso[1]->m_abKey[8], 2);
    EXPECT_EQ(table.CGraphicsState(), 2);
    EXPECT_EQ(table.CIndexedRecord(hashProgram), 0) << "taken out by the load";
    EXPECT_EQ(table.CIndexedRecord(hashProgram + 1), 1);

    CPipelineState *ppsoFirst = pfx->m_arypso[0];
    table.OnProgramRecords(pfx);
    EXPECT_EQ(pfx->m_arypso.C(), 0);
    EXPECT_EQ(table.CIndexedRecord(hashProgram), 2);
    table.OnProgramRecords(pfx);
    EXPECT_EQ(table.CIndexedRecord(hashProgram), 2) << "a second release files nothing twice";

    table.OnProgramLoad(pfx);
    ASSERT_EQ(pfx->m_arypso.C(), 2);
    EXPECT_EQ(pfx->m_arypso[0], ppsoFirst) << "the table keeps its objects";
    EXPECT_EQ(table.CGraphicsState(), 2);
    table.OnProgramRecords(pfx);
}

TEST(ProgramPipelines, ATechniqueWithoutRememberedKeysGetsNone)
{
    CPipelineStateTable table;
    STestEffect fx;
    CFx *pfx = fx.PFxAlone();
    table.OnProgramLoad(pfx);
    EXPECT_EQ(pfx->m_arypso.C(), 0);
    table.OnProgramRecords(pfx);
    EXPECT_EQ(table.CIndexedRecord(CPipelineStateTable::ProgramHashOf(pfx)), 0);
}

} // namespace
