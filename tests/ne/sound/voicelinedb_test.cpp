#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/sound/voicelinedb.h"
#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/frameclock.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundplay.h"
#include "tests/support/loadhook.h"
#include "tests/support/soundinfo.h"

#include <cstdint>
#include <cstring>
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

namespace {

// One loaded table: key 100 with one line (voice 10, two variants, a line cooldown of 1 s and at
// most three plays) and key 200 with two lines (voices 10 and 30) and a key cooldown of 2 s.
struct VoiceLineSelection : testing::Test
{
    VoiceLineSelection()
    {
        m_alineA[0] = Line(10, 2);
        m_alineA[0].m_ivariantNext = 0;
        m_alineA[0].m_dtCooldown = 100;
        m_alineA[0].m_cPlayMax = 3;
        m_alineA[0].m_bProbability = 255;
        m_alineA[0].m_eventFirst = 0x0a945419bb535115; // a voice event
        m_alineA[0].m_eventSecond = 0x77;
        m_alineB[0] = Line(10, 1);
        m_alineB[1] = Line(30, 1);
        for (SVldbData::SLine &line : m_alineB) {
            line.m_bProbability = 255;
            line.m_eventFirst = 0x66; // not a voice event: the second one plays
            line.m_eventSecond = 0x77;
        }
        RunHook(&m_table, kslotActivate);
        m_alineA[0].m_ivariantNext = 0;
    }
    ~VoiceLineSelection() override { RunHook(&m_table, kslotDeactivate); }

    static int32_t &TickNow() { return g_frameclock.m_aclk[CLOCKK_Frame].m_tick; }

    SVldbData::SLine m_alineA[1];
    SVldbData::SLine m_alineB[2];
    SVldbData::SKey m_akey[2] = {{100, 0, -14400, m_alineA, 1}, {200, 200, -14400, m_alineB, 2}};
    STable m_table{m_akey, 2};
};

TEST_F(VoiceLineSelection, ALineAlternatesItsVariantsKeepsItsCooldownsAndStopsAtItsMaximumPlays)
{
    const int32_t tickSaved = TickNow();
    SVoiceLineResult result;
    SelectVoiceLine(&result, 100, 99, ~0ull, nullptr); // a key with one line serves every voice
    EXPECT_STREQ(result.m_strReason.Psz(), "");
    EXPECT_STREQ(result.m_strFile.Psz(), "a.wem");
    EXPECT_FLOAT_EQ(result.m_secDuration, 1.0f);
    EXPECT_EQ(result.m_eventFirst, 0x0a945419bb535115u);

    SelectVoiceLine(&result, 100, 10, ~0ull, nullptr);
    EXPECT_STREQ(result.m_strReason.Psz(), "line cooldown for 1.0s");
    EXPECT_EQ(result.m_idLine, -1);
    result.m_fIgnoreCooldowns = 1;
    SelectVoiceLine(&result, 100, 10, 0x55, nullptr);
    EXPECT_STREQ(result.m_strFile.Psz(), "b.wem"); // never the same twice in a row
    EXPECT_EQ(result.m_eventFirst, 0x55u);
    EXPECT_EQ(m_alineA[0].m_tickReady, TickNow() + 1440);
    SelectVoiceLine(&result, 100, 10, ~0ull, nullptr);
    EXPECT_STREQ(result.m_strFile.Psz(), "a.wem");
    SelectVoiceLine(&result, 100, 10, ~0ull, nullptr);
    EXPECT_STREQ(result.m_strReason.Psz(), "max_plays (3) reached");
    EXPECT_EQ(m_alineA[0].m_ivariantNext, 1); // failures change nothing

    result.m_fIgnoreCooldowns = 0;
    SelectVoiceLine(&result, 200, 30, ~0ull, nullptr);
    EXPECT_STREQ(result.m_strFile.Psz(), "a.wem");
    TickNow() += 1440;
    SelectVoiceLine(&result, 200, 10, ~0ull, nullptr);
    EXPECT_STREQ(result.m_strReason.Psz(), "key cooldown for 1.0s");
    SelectVoiceLine(&result, 200, 20, ~0ull, nullptr);
    EXPECT_STREQ(result.m_strReason.Psz(), "line #oid200;~#oid20; not found");
    SelectVoiceLine(&result, 300, ~0ull, ~0ull, nullptr);
    EXPECT_STREQ(result.m_strReason.Psz(), "key #oid300; not found");
    m_alineB[0].m_bProbability = 0;
    TickNow() += 2 * 1440;
    SelectVoiceLine(&result, 200, 10, ~0ull, nullptr);
    EXPECT_EQ(strncmp(result.m_strReason.Psz(), "probability failure (0.0% vs roll", 33), 0)
        << result.m_strReason.Psz();
    TickNow() = tickSaved;
}

TEST_F(VoiceLineSelection, AVoiceLinePlaysTheVoiceEventElseItsSecondThroughItsFile)
{
    STestSoundInfo info({{0x0a945419bb535115, 91}, {0x77, 92}});
    CSound *psound = PlayVoiceLineOnObject(100, ~0ull, nullptr, 10, 0.0f);
    ASSERT_NE(psound, nullptr);
    EXPECT_EQ(psound->m_pinstance->m_idEvent, 91u);
    EXPECT_FLOAT_EQ(psound->m_pinstance->m_secMaxDuration, 1.0f);
    g_soundmanager.Update();
    g_soundmanager.UpdateEmitters();
    const uint32_t idPlaying = psound->m_pinstance->m_idPlaying;
    EXPECT_EQ(sndeng::CExternalSource(idPlaying), 1);
    CSound *psoundSecond = PlayVoiceLineOnObject(200, ~0ull, nullptr, 30, 0.0f);
    ASSERT_NE(psoundSecond, nullptr);
    EXPECT_EQ(psoundSecond->m_pinstance->m_idEvent, 92u); // the second event for other events
    EXPECT_EQ(PlayVoiceLineOnObject(300, ~0ull, nullptr, 10, 0.0f), nullptr);
    EXPECT_EQ(PlayVoiceLineOnObject(~0ull, ~0ull, nullptr, 10, 0.0f), nullptr);
    for (CSound *p : {psound, psoundSecond}) {
        p->Stop();
        ReleaseSound(p);
    }
    g_soundmanager.Update();
    g_soundmanager.UpdateEmitters();
}

} // namespace
