#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/sound/voicelinedb.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

const SVldbData::SVariant s_avariant[] = {{"a.wem", 100}, {"b.wem", 120}, {"c.wem", 90}};

SVldbData::SLine Line(uint64_t voice, int32_t cvariant)
{
    SVldbData::SLine line{};
    line.m_voice = voice;
    line.m_avariant.m_a = s_avariant;
    line.m_avariant.m_c = cvariant;
    line.m_ivariantNext = 7;
    line.m_tickReady = -14400;
    return line;
}

struct STable : SVldbData
{
    STable(SKey *akey, int32_t ckey)
    {
        m_cid = kcidVldbData;
        m_akey = akey;
        m_ckey = ckey;
    }
};

// Loading gives each line of several variants a starting variant below its count and leaves
// single-variant lines alone; tables answer in load order and leave the list on unload.
TEST(VoiceLineTables, LoadPicksStartingVariantsAndListsTablesInOrder)
{
    SVldbData::SLine alineA[] = {Line(10, 3), Line(20, 1)};
    SVldbData::SLine alineB[] = {Line(30, 2)};
    SVldbData::SLine alineC[] = {Line(20, 1)};
    SVldbData::SKey akeyFirst[] = {{uint64_t(-5), 0, -14400, alineB, 1}, {100, 0, -14400, alineA, 2}};
    SVldbData::SKey akeySecond[] = {{100, 0, -14400, alineC, 1}, {200, 0, -14400, alineC, 1}};
    STable first(akeyFirst, 2), second(akeySecond, 2);
    const int cBefore = CVldbLoaded();
    RunHook(&first, kslotActivate);
    RunHook(&second, kslotActivate);

    EXPECT_GE(alineA[0].m_ivariantNext, 0);
    EXPECT_LT(alineA[0].m_ivariantNext, 3);
    EXPECT_GE(alineB[0].m_ivariantNext, 0);
    EXPECT_LT(alineB[0].m_ivariantNext, 2);
    EXPECT_EQ(alineA[1].m_ivariantNext, 7) << "a single variant keeps its value";
    EXPECT_EQ(PVldbLoaded(cBefore), &first);
    EXPECT_EQ(PVldbLoaded(cBefore + 1), &second);

    const struct
    {
        uint64_t key, voice;
        bool fKey, fLine;
    } acase[] = {
        {uint64_t(-5), 30, true, true}, // a negative key sorts first
        {100, 10, true, true},          // the first table with the key answers...
        {100, 20, true, true},
        {200, 20, true, true},
        {100, 30, true, false},         // ...and the second is not asked
        {300, 10, false, false},
    };
    for (const auto &c : acase) {
        EXPECT_EQ(FHasVoiceLineKey(c.key), c.fKey) << c.key;
        EXPECT_EQ(FHasVoiceLine(c.key, c.voice), c.fLine) << c.key << " " << c.voice;
    }

    RunHook(&first, kslotDeactivate);
    EXPECT_EQ(PVldbLoaded(cBefore), &second);
    EXPECT_FALSE(FHasVoiceLineKey(uint64_t(-5)));
    EXPECT_TRUE(FHasVoiceLine(100, 20));
    RunHook(&second, kslotDeactivate);
    EXPECT_EQ(CVldbLoaded(), cBefore);
    EXPECT_EQ(PVldbLoaded(-1), nullptr);
}

} // namespace
