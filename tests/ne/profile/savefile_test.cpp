#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/core/hashname.h"
#include "ne/core/stream.h"
#include "ne/online/telemetry.h"
#include "ne/profile/gearmgr.h"
#include "ne/profile/profiledata.h"
#include "ne/profile/savefile.h"
#include "ne/profile/savestream.h"
#include "tests/support/savegen.h"
#include "tests/support/temphome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <sys/wait.h>
#include <memory>
#include <random>

namespace {

using qmtest::SSaveGen;

struct SRead
{
    int32_t result;
    std::unique_ptr<SProfileData> pdata;
};

SRead Read(const std::vector<uint8_t> &ab)
{
    SRead r{0, std::make_unique<SProfileData>()};
    r.result = ReadSaveFile(ab.data(), int32_t(ab.size()), r.pdata.get());
    return r;
}

std::vector<uint8_t> Write(const SProfileData &data)
{
    std::vector<uint8_t> ab(static_cast<size_t>(kcbSaveBuffer));
    const int32_t cb = WriteSaveBuffer(data, ab.data());
    ab.resize(size_t(cb));
    return ab;
}

uint64_t Fnv(const std::vector<uint8_t> &ab)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : ab)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

SSaveGen Gen334()
{
    SSaveGen g;
    g.aiFeature = qmtest::AllSaveFeatures();
    return g;
}

// A profile with every kind of record filled.
void Fill(SProfileData *pd)
{
    SProfileData &d = *pd;
    d.m_gdk = 3;
    d.m_asim = 4;
    d.m_afOptionA[2] = 1;
    d.m_aflPlayTimeByGdk[1] = 120;
    d.m_subtitlecolor = 2;
    d.m_iOptionA = 5;
    d.m_aflOptionB[2] = 0.25f;
    d.m_targlockk = 2;
    d.m_rumprefB = 1;
    d.m_btnmapk = 2;
    d.m_minigctlsk = 1;
    d.m_iOptionC = 1;
    d.m_flHdrBrightness = 0.5f;
    std::strcpy(d.m_achLocation, "harbour");
    d.m_bProgressA = 9;
    d.m_iProgressB = 0x123456;
    d.m_fProgressC = 1;
    d.m_qwProgressA = 0x1122334455667788;
    for (int i = 0; i < 50; ++i)
        UpsertMap(&d.m_mpCounter, 1000 + i, uint32_t(i));
    SetAdd(&d.m_setidA, 42);
    d.m_aentry24[3].m_key = 99;
    d.m_aqwEntryPending[3] = 5;
    SObjectBits *pbits = d.m_mpObjectBits.PFindOrAdd(0xABCDEF);
    for (int i = 0; i < 70; ++i)
        pbits->m_aidSub.Append(i);
    pbits->Resize(70);
    pbits->m_aqwBits[1] = 0x3f;
    SHeroGearState &gear = d.m_gearStory;
    gear.m_agearkBySlot[3] = 17;
    gear.m_aqwGear[17] = 0x77;
    gear.m_acikByGear[17] = 4;
    gear.m_ammok = 15; // a placeholder name
    gear.m_bProgressE = -1;
    std::strcpy(gear.m_achText36, "hero|custom");
    SLoadout &loadout = gear.m_aloadout.emplace_back();
    loadout.m_agearkBySlot[3] = 17;
    gear.m_mpvar.PFindOrAdd(0x55)->m_afFlag.Append(1);
    d.m_modeStory.m_acItemA[5] = 12;
    d.m_modeStory.m_acItemC[40] = 3;
    SSagewindProgress &sgw = d.m_sagewind;
    sgw.m_iSagewindB = 2;
    UpsertMap(&sgw.m_ampBestByLdk[5], 7, 300);
    SAugmentEntry aug;
    aug.m_id = 0;
    aug.m_augmentk = 1;
    aug.m_augpassk = 3;
    aug.m_cpair = 1;
    aug.m_apair[0] = {2, 0.5f};
    aug.m_qwLink = 9;
    sgw.m_aaug.Append(aug);
    sgw.m_idAugNext = 1;
    sgw.m_aidAugEquipped[1][2] = 0;
    sgw.m_afPassive[100] = 1;
    sgw.m_asgwskink[2][3] = 400;
    sgw.m_afSkin[480][0] = 1;
    sgw.m_aiWeekly[6] = -2;
    sgw.m_iSagewindC = -3;
    sgw.m_aqwSagewind.Append(-1);
    sgw.m_mpvar.PFindOrAdd(0x66)->m_value = 4;
    SSaveSlot *pslot = d.PSlotFor(0, 0x1234);
    pslot->AddIdA(5);
    pslot->PObjectStateAdd(8)->m_avalue.push_back({0x10, CVariant(), 1});
    SCachedBlock &block = pslot->m_ablock.emplace_back();
    block.m_abData = {1, 2, 3};
    pslot->m_ashop.Append({3, 1, 2, 1, 0, 1});
    pslot->m_amarker.Append({5, {1, 2, 3}, 1});
    pslot->m_apathTask[0] = 11;
    pslot->m_cpathTask = 1;
    pslot->m_chlgk = 7;
    pslot->m_strLocation = CStr("dock");
    pslot->m_ringPos.PushFront({{1, 2, 3, 4}, 5, 1});
    pslot->m_track = {0, 4, -1};
    pslot->m_acHupkLimit[13] = 6;
    d.PSlotFor(1, 0x1234);
    SWorldProgress *pworld = d.PWorldFor(0x1234);
    SWorldEntry entry;
    entry.m_cv = 2;
    entry.m_av[1] = 9;
    pworld->m_aentry.Append(entry);
    pworld->m_aqwBits.Append(0xF0);
    UpsertMap(&pworld->m_mpii, 3, 4);
    UpsertMap(&pworld->m_mpqqB, 5, 6);
    pworld->m_aqwList[0] = 8;
    pworld->m_cqwList = 1;
    pworld->m_fNewGamePlus = 1;
}

} // namespace

TEST(SaveFile, ChecksumAddsVersionLengthAndBodyBytes)
{
    const uint8_t ab[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(SaveChecksum(ab, 12, 16, 334), 360u);
}

TEST(SaveFile, DefaultAndFilledProfilesRoundTripByteForByte)
{
    for (bool fFill : {false, true}) {
        SProfileData data;
        if (fFill)
            Fill(&data);
        const std::vector<uint8_t> ab = Write(data);
        ASSERT_GT(ab.size(), 12u);
        SRead r = Read(ab);
        ASSERT_EQ(r.result, SAVEREAD_Ok) << fFill;
        EXPECT_EQ(Write(*r.pdata), ab) << fFill;
    }
}

TEST(SaveFile, FilledFieldsReadBack)
{
    SProfileData data;
    Fill(&data);
    SRead r = Read(Write(data));
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    const SProfileData &d = *r.pdata;
    EXPECT_EQ(d.m_gdk, 3);
    EXPECT_EQ(d.m_asim, 4);
    EXPECT_EQ(d.m_gearStory.m_ammok, 15);
    EXPECT_EQ(d.m_gearStory.m_bProgressE, -1); // sign-extended, not 255
    EXPECT_EQ(d.m_gearStory.m_bProgressF, -1);
    EXPECT_STREQ(d.m_gearStory.m_achText36, "hero|custom");
    EXPECT_STREQ(d.m_achLocation, "harbour");
    ASSERT_EQ(d.m_aslot.size(), 2u);
    const SSaveSlot &slot = d.m_aslot[0];
    EXPECT_EQ(slot.m_track, (STrackRef{0, 4, -1}));
    EXPECT_EQ(slot.m_ringPos.m_c, 1);
    EXPECT_EQ(d.m_sagewind.m_aidAugEquipped[1][2], 0);
    EXPECT_EQ(d.m_sagewind.m_iSagewindC, -3);
    EXPECT_EQ(d.m_sagewind.m_aiWeekly[6], -2);
    EXPECT_EQ(LookupMapInt(d.m_mpCounter, 1049, -1), 49);
}

// The default file pins the format, the enum names (placeholders included) and the order.
TEST(SaveFile, DefaultFileIsPinned)
{
    const std::vector<uint8_t> ab = Write(SProfileData());
    EXPECT_EQ(ab.size(), 25861u);
    EXPECT_EQ(Fnv(ab), 17451166075751375198ull);
    EXPECT_STREQ(PszSaveName(ENUMTYPE_Asim, 4), "Unnamed4");
    EXPECT_STREQ(PszSaveName(ENUMTYPE_Sgwskink, 0), "Unnamed0");
    EXPECT_STREQ(PszSaveName(ENUMTYPE_Augpassk, 0), "BurningBlade");
}

TEST(SaveFile, HeaderAndResultCodes)
{
    struct SCase
    {
        const char *psz;
        void (*pfnEdit)(SSaveGen *g, std::vector<uint8_t> *pab);
        int32_t result;
    };
    const SCase acase[] = {
        {"ok", [](SSaveGen *, std::vector<uint8_t> *) {}, SAVEREAD_Ok},
        {"length 11", [](SSaveGen *, std::vector<uint8_t> *pab) { (*pab)[4] = 11, (*pab)[5] = 0, (*pab)[6] = 0; },
         SAVEREAD_Corrupt},
        {"length past buffer",
         [](SSaveGen *, std::vector<uint8_t> *pab) {
             const uint32_t cb = uint32_t(kcbSaveBuffer) + 1;
             std::memcpy(pab->data() + 4, &cb, 4);
         },
         SAVEREAD_Corrupt},
        {"length past bytes read", [](SSaveGen *, std::vector<uint8_t> *pab) { pab->pop_back(); }, SAVEREAD_Corrupt},
        {"checksum off by one", [](SSaveGen *g, std::vector<uint8_t> *pab) { g->fBadChecksum = true, *pab = g->Build(); },
         SAVEREAD_Corrupt},
        {"bad guard", [](SSaveGen *g, std::vector<uint8_t> *pab) { g->uGuard24 = 1, *pab = g->Build(); }, SAVEREAD_Corrupt},
        {"bad end", [](SSaveGen *g, std::vector<uint8_t> *pab) { g->uEnd = 1, *pab = g->Build(); }, SAVEREAD_Corrupt},
        {"v280", [](SSaveGen *g, std::vector<uint8_t> *pab) { g->version = 280, *pab = g->Build(); }, SAVEREAD_TooOld},
        {"v335",
         [](SSaveGen *, std::vector<uint8_t> *pab) {
             (*pab)[0] = 79; // 335
             const uint32_t sum = SaveChecksum(pab->data(), 12, int32_t(pab->size()), 335);
             std::memcpy(pab->data() + 8, &sum, 4);
         },
         SAVEREAD_TooNew},
        {"unknown feature", [](SSaveGen *g, std::vector<uint8_t> *pab) { g->aidFeatureExtra = {1}, *pab = g->Build(); },
         SAVEREAD_TooNew},
        {"text36 without NUL room",
         [](SSaveGen *g, std::vector<uint8_t> *pab) { g->strText36 = std::string(36, 'x'), *pab = g->Build(); },
         SAVEREAD_Corrupt},
    };
    for (const SCase &c : acase) {
        SSaveGen g = Gen334();
        std::vector<uint8_t> ab = g.Build();
        c.pfnEdit(&g, &ab);
        EXPECT_EQ(Read(ab).result, c.result) << c.psz;
    }
}

TEST(SaveFile, OlderVersionsReadAsTheirGatesSay)
{
    {
        SSaveGen g; // 333: no checksum, no features, F10's Bool present
        g.version = 333;
        g.strGdk = "Hard";
        SRead r = Read(g.Build());
        ASSERT_EQ(r.result, SAVEREAD_Ok);
        EXPECT_EQ(r.pdata->m_gdk, 2);
        EXPECT_EQ(r.pdata->m_asim, 0);
        EXPECT_EQ(r.pdata->m_fDisplayB, 1);
        g.fObsoleteBoolF10 = false;
        EXPECT_EQ(Read(g.Build()).result, SAVEREAD_Corrupt);
    }
    {
        SSaveGen g; // 325: one-byte difficulty, three play times
        g.version = 325;
        g.bGdk = 0;
        g.aflPlayOld[0] = 10.5f;
        g.aflPlayOld[2] = 7;
        SRead r = Read(g.Build());
        ASSERT_EQ(r.result, SAVEREAD_Ok);
        EXPECT_EQ(r.pdata->m_gdk, 0);
        EXPECT_EQ(r.pdata->m_aflPlayTimeByGdk[0], 10.0f);
        EXPECT_EQ(r.pdata->m_aflPlayTimeByGdk[2], 7.0f);
        EXPECT_EQ(r.pdata->m_aflPlayTimeByGdk[3], 0.0f);
    }
    for (uint32_t v : {324u, 325u, 309u, 310u}) {
        SSaveGen g;
        g.version = v;
        qmtest::SSaveGenSlot slot;
        slot.strClass = "Nil";
        slot.apath = {5, ~0ull, 6};
        g.aslot.push_back(slot);
        SRead r = Read(g.Build());
        ASSERT_EQ(r.result, SAVEREAD_Ok) << v;
        const SSaveSlot &s = r.pdata->m_aslot[0];
        EXPECT_EQ(s.m_classid, -1) << v;
        EXPECT_EQ(s.m_cpathTask, v >= 310 ? 2 : 0) << v;
        EXPECT_EQ(s.m_strLocation.Psz(), std::string("vrh")) << v;
    }
    for (uint32_t v : {329u, 331u}) {
        SSaveGen g; // world records without (329) and with (331) their flags byte
        g.version = v;
        g.aworld.push_back({0x1234, 77, {1, 2}, {3}});
        g.aslot.push_back({});
        g.avar = {{0x99, {1}}};
        SRead r = Read(g.Build());
        ASSERT_EQ(r.result, SAVEREAD_Ok) << v;
        ASSERT_EQ(r.pdata->m_aworld.size(), 1u);
        EXPECT_EQ(r.pdata->m_aworld[0].m_aentry[0].m_av[1], 2) << v;
        EXPECT_EQ(r.pdata->m_aslot[0].m_qwTracked, 77u) << v; // no F19: the world carries it
        SProfileData &d = *r.pdata;
        SPersistentVar *pvar = d.m_sagewind.m_mpvar.PFind(0x99);
        ASSERT_NE(pvar, nullptr);
        EXPECT_EQ(pvar->m_afFlag.C(), 1);
        EXPECT_EQ(pvar->m_fFlag, 0);
    }
}

TEST(SaveFile, EachFeatureAloneReads)
{
    for (int i = 0; i < kcSaveFeature; ++i) {
        SSaveGen g;
        g.aiFeature = {i};
        g.aslot.push_back({});
        g.aworld.push_back({0x1234, 77, {1}, {}});
        EXPECT_EQ(Read(g.Build()).result, SAVEREAD_Ok) << "F" << i;
    }
}

TEST(SaveFile, StoredValuesReadAsTheFormatSays)
{
    SSaveGen g = Gen334();
    g.aplaytime = {{"easy", 12.75f}, {"nIGHTMARE", 3}, {"Ultra", 5}};
    SRead r = Read(g.Build());
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    EXPECT_EQ(r.pdata->m_aflPlayTimeByGdk[0], 12.0f);
    EXPECT_EQ(r.pdata->m_aflPlayTimeByGdk[3], 3.0f);

    const struct
    {
        const char *psz;
        int32_t gdk;
    } agdk[] = {{"nIGHTMARE", 3}, {"Nil", -1}, {"", -1}, {"Ultra", 1}};
    for (const auto &c : agdk) {
        SSaveGen gGdk = Gen334();
        gGdk.strGdk = c.psz;
        EXPECT_EQ(Read(gGdk.Build()).pdata->m_gdk, c.gdk) << c.psz;
    }

    const struct
    {
        uint8_t b;
        int32_t ammok;
    } aammo[] = {{14, 15}, {15, 17}, {25, 27}, {0x80, -1}, {3, 3}, {26, -1}};
    for (const auto &c : aammo) {
        SSaveGen gAmmo = Gen334();
        gAmmo.aiFeature.erase(gAmmo.aiFeature.begin() + kF25);
        gAmmo.bAmmoOld = c.b;
        EXPECT_EQ(Read(gAmmo.Build()).pdata->m_gearStory.m_ammok, c.ammok) << int(c.b);
    }
    // The language bytes of a file never change the languages.
    EXPECT_EQ(r.pdata->m_iTextLanguage, -1);
    EXPECT_EQ(r.pdata->m_iAudioLanguage, -1);
}

TEST(SaveFile, ListsAreCutOnWriteAndBoundedOnRead)
{
    SProfileData data;
    for (int i = 0; i < 3000; ++i)
        UpsertMap(&data.m_mpCounter, uint64_t(i) * 7919, uint32_t(i));
    SSaveSlot *pslot = data.PSlotFor(0, 1);
    for (uint32_t i = 0; i < 5000; ++i)
        pslot->m_aidA.Append(i);
    SRead r = Read(Write(data));
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    EXPECT_EQ(r.pdata->m_mpCounter.C(), 2048);
    EXPECT_EQ(r.pdata->m_aslot[0].m_aidA.C(), 4096);

    SSaveGen g = Gen334();
    qmtest::SSaveGenSlot slot;
    slot.aid.assign(4097, 1);
    g.aslot.push_back(slot);
    EXPECT_EQ(Read(g.Build()).result, SAVEREAD_Corrupt);
    g.aslot[0].aid.clear();
    g.aslot[0].apath = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Read(g.Build()).result, SAVEREAD_Corrupt);
    g.aslot.clear();
    g.aworld.push_back({1, 0, {1, 2, 3, 4, 5, 6, 7}, {}});
    EXPECT_EQ(Read(g.Build()).result, SAVEREAD_Corrupt);
}

TEST(SaveFile, RingReadsBackInWritersOrder)
{
    SProfileData data;
    SSaveSlot *pslot = data.PSlotFor(0, 1);
    pslot->m_ringPos.m_iHead = 5;
    pslot->m_ringPos.m_c = 16;
    for (int i = 0; i < 16; ++i)
        pslot->m_ringPos.m_aentry[(5 + i) % 16].m_i = i; // 0 oldest
    SRead r = Read(Write(data));
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    const SRingPos &ring = r.pdata->m_aslot[0].m_ringPos;
    ASSERT_EQ(ring.m_c, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ring.m_aentry[(ring.m_iHead + i) % 16].m_i, i);

    SSaveGen g = Gen334(); // a stored count of 20 keeps the 16 entries read last
    qmtest::SSaveGenSlot slot;
    for (int i = 19; i >= 0; --i)
        slot.aiRing.push_back(i); // newest first
    g.aslot.push_back(slot);
    SRead r20 = Read(g.Build());
    ASSERT_EQ(r20.result, SAVEREAD_Ok);
    const SRingPos &ring20 = r20.pdata->m_aslot[0].m_ringPos;
    EXPECT_EQ(ring20.m_c, 16);
    EXPECT_EQ(ring20.m_aentry[ring20.m_iHead].m_i, 0);
    EXPECT_EQ(ring20.m_aentry[(ring20.m_iHead + 15) % 16].m_i, 15);
}

TEST(SaveFile, UnknownClosingPassiveDropsTheEntryAndItsCell)
{
    SSaveGen g = Gen334();
    g.aaug = {{"MeleeWater", "BurningBlade", "NoSuchPassive", 0}, {"MeleeWater", "PoisonBlade", "Nil", 1}};
    g.aiEquipped = {0};
    SRead r = Read(g.Build());
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    const SSagewindProgress &sgw = r.pdata->m_sagewind;
    ASSERT_EQ(sgw.m_aaug.C(), 1);
    EXPECT_EQ(sgw.m_aaug[0].m_id, 0);
    EXPECT_EQ(sgw.m_aaug[0].m_augpassk, 1);
    EXPECT_EQ(sgw.m_aidAugEquipped[0][0], -1);
    g.aiEquipped = {1};
    EXPECT_EQ(Read(g.Build()).pdata->m_sagewind.m_aidAugEquipped[0][0], 0);
    g.aaug[1].cPair = 3;
    EXPECT_EQ(Read(g.Build()).result, SAVEREAD_Corrupt);
}

TEST(SaveFile, CutOrScrambledFilesNeverCrash)
{
    SProfileData data;
    Fill(&data);
    const std::vector<uint8_t> ab = Write(data);
    SSaveGen g = Gen334();
    g.aslot.push_back({});
    g.aworld.push_back({0x1234, 77, {1}, {2}});
    g.aaug = {{"MeleeWater", "BurningBlade", "Nil", 1}};
    g.avar = {{0x99, {1, 0}}};
    const std::vector<uint8_t> abSmall = g.Build();
    // Every cut of a small file, and cuts at a stride through the filled one.
    std::vector<std::pair<const std::vector<uint8_t> *, size_t>> acut;
    for (size_t cb = 0; cb < abSmall.size(); ++cb)
        acut.push_back({&abSmall, cb});
    for (size_t cb = 0; cb < ab.size(); cb += 61)
        acut.push_back({&ab, cb});
    for (const auto &[pab, cb] : acut) {
        std::vector<uint8_t> abCut(pab->begin(), pab->begin() + ptrdiff_t(cb));
        if (cb >= 8) { // a header that claims what is there, so the body itself is cut
            const uint32_t cbTotal = uint32_t(cb);
            std::memcpy(abCut.data() + 4, &cbTotal, 4);
            if (cb >= 12) {
                const uint32_t sum = SaveChecksum(abCut.data(), 12, int32_t(cb), 334);
                std::memcpy(abCut.data() + 8, &sum, 4);
            }
        }
        ASSERT_EQ(Read(abCut).result, SAVEREAD_Corrupt) << cb;
    }
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        for (int iRun = 0; iRun < 50; ++iRun) {
            std::vector<uint8_t> abFuzz = ab;
            for (int k = 0; k < 4; ++k)
                abFuzz[12 + rng() % (abFuzz.size() - 12)] = uint8_t(rng());
            const uint32_t sum = SaveChecksum(abFuzz.data(), 12, int32_t(abFuzz.size()), 334);
            std::memcpy(abFuzz.data() + 8, &sum, 4);
            const int32_t result = Read(abFuzz).result;
            EXPECT_TRUE(result == SAVEREAD_Ok || result == SAVEREAD_Corrupt || result == SAVEREAD_TooNew) << seed;
        }
    }
}

TEST(SaveFile, TracedReadPrintsEveryFieldAndReadsTheSame)
{
    SProfileData data;
    Fill(&data);
    const std::vector<uint8_t> ab = Write(data);
    char *pch = nullptr;
    size_t cch = 0;
    FILE *pf = open_memstream(&pch, &cch);
    auto pdata = std::make_unique<SProfileData>();
    ASSERT_EQ(ReadSaveFile(ab.data(), int32_t(ab.size()), pdata.get(), pf), SAVEREAD_Ok);
    std::fclose(pf);
    const std::string strTrace(pch, cch);
    std::free(pch);
    EXPECT_EQ(Write(*pdata), ab);
    EXPECT_NE(strTrace.find("m_gdk = \"Nightmare\""), std::string::npos);
    EXPECT_NE(strTrace.find("m_achText36 = \"hero|custom\""), std::string::npos);
    EXPECT_NE(strTrace.find("end = 3735944941"), std::string::npos);
}

#ifdef QM_SAVEDUMP_PATH
TEST(SaveDump, PrintsTheFileAndExitsWithTheResult)
{
    const std::string strDir = qmtest::MakeTempDir("savedump");
    struct SCase
    {
        const char *pszName;
        std::vector<uint8_t> ab;
        int rc;
    };
    SProfileData data;
    Fill(&data);
    SSaveGen gOld = Gen334();
    gOld.version = 280;
    std::vector<uint8_t> abCorrupt = Write(data);
    abCorrupt[20] ^= 1;
    const SCase acase[] = {
        {"filled.sav", Write(data), 0},
        {"old.sav", gOld.Build(), 2},
        {"corrupt.sav", abCorrupt, 1},
    };
    for (const SCase &c : acase) {
        const std::string strPath = strDir + "/" + c.pszName;
        FILE *pf = std::fopen(strPath.c_str(), "wb");
        ASSERT_NE(pf, nullptr);
        std::fwrite(c.ab.data(), 1, c.ab.size(), pf);
        std::fclose(pf);
        const std::string strCmd = std::string(QM_SAVEDUMP_PATH) + " " + strPath + " > " + strPath + ".txt";
        const int status = std::system(strCmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.rc) << c.pszName;
        std::remove(strPath.c_str());
        if (c.rc == 0) {
            FILE *pfText = std::fopen((strPath + ".txt").c_str(), "r");
            ASSERT_NE(pfText, nullptr);
            std::string strText;
            char ach[4096];
            for (size_t cb; (cb = std::fread(ach, 1, sizeof(ach), pfText)) > 0;)
                strText.append(ach, cb);
            std::fclose(pfText);
            EXPECT_NE(strText.find("version = 334"), std::string::npos);
            EXPECT_NE(strText.find("feature F48 = 0xa2515c5c11bde1bf"), std::string::npos);
            EXPECT_NE(strText.find("m_asim = \"Unnamed4\""), std::string::npos);
        }
        std::remove((strPath + ".txt").c_str());
    }
    std::remove(strDir.c_str());
}
#endif

TEST(SaveFile, StoredOutOfRangeValuesAreClampedWhenRead)
{
    SProfileData data;
    data.m_iOptionA = 99;                            // speaker setting 0..6
    data.m_aflOptionB[1] = std::nanf("");            // a volume
    data.m_flHdrBrightness = 5.0f;                   // 0..1
    data.m_aflPlayTimeByGdk[2] = -3.0f;              // seconds, >= 0
    data.m_bOptionC = 7;                             // 0 or 1
    SRead r = Read(Write(data));
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    EXPECT_EQ(r.pdata->m_iOptionA, 0);
    EXPECT_EQ(r.pdata->m_aflOptionB[1], 1.0f);
    EXPECT_EQ(r.pdata->m_flHdrBrightness, 1.0f);
    EXPECT_EQ(r.pdata->m_aflPlayTimeByGdk[2], 0.0f);
    EXPECT_EQ(r.pdata->m_bOptionC, 0);
}

TEST(SaveFile, ItemCountChangesOnLoadReachTelemetry)
{
    SProfileData data;
    data.m_modeStory.m_acItemA[5] = 12;
    data.m_modeStory.m_acItemC[40] = 3;
    const std::vector<uint8_t> ab = Write(data);
    g_telemetry.m_fEnabled = true;
    g_telemetry.m_cEvent = 0;
    ASSERT_EQ(Read(ab).result, SAVEREAD_Ok);
    g_telemetry.m_fEnabled = false;
    ASSERT_EQ(g_telemetry.m_cEvent, 2);
    const CGameTelemetry::SEvent &eventA = g_telemetry.m_aevent[0];
    EXPECT_EQ(eventA.kind, CGameTelemetry::s_kindCounter);
    EXPECT_EQ(eventA.an[0], 5);
    EXPECT_EQ(eventA.an[1], 0);
    EXPECT_EQ(eventA.an[2], 12);
    EXPECT_EQ(uint32_t(eventA.an[3]), uint32_t(kidSaveItemSource));
    EXPECT_EQ(g_telemetry.m_aevent[1].kind, CGameTelemetry::s_kindCounter2);
    EXPECT_EQ(g_telemetry.m_aevent[1].an[0], 40);
    g_telemetry.m_cEvent = 0;
}

TEST(SaveFile, LanguagesTravelThroughTheSettingsStore)
{
    qv::CreateServices();
    qv::GetSettings()->Init();
    SProfileData data;
    data.m_iTextLanguage = 4;
    data.m_iAudioLanguage = 9;
    const std::vector<uint8_t> ab = Write(data);
    int32_t n = -1;
    EXPECT_TRUE(qv::GetSettings()->GetInt("AudioLanguage", qv::kSectionRoot, &n));
    EXPECT_EQ(n, 9);
    qv::GetSettings()->SetInt("TextLanguage", qv::kSectionRoot, 2);
    qv::GetSettings()->SetInt("AudioLanguage", qv::kSectionRoot, 77); // damaged: outside the table
    SRead r = Read(ab);
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    EXPECT_EQ(r.pdata->m_iTextLanguage, 2);
    EXPECT_EQ(r.pdata->m_iAudioLanguage, -1);
    qv::DestroyServices();
}

TEST(SaveFile, LoadoutValuesReturnOnlyForGearThatIsStillListed)
{
    SGearData adef[] = {{328, kgrfGearValuePerLoadout}, {331, kgrfGearValuePerLoadout}};
    for (SGearData &def : adef)
        g_gearmgr.OnDefinitionLoaded(&def);
    SProfileData data;
    SLoadout &loadout = data.m_gearStory.m_aloadout.emplace_back();
    loadout.m_agearkBySlot[3] = 270;
    loadout.m_aqwBySlot[3] = 44;
    ASSERT_EQ(loadout.m_agear.C(), 2);
    loadout.m_agear[0].m_value = 5;
    loadout.m_agear[1].m_value = 7;
    const std::vector<uint8_t> ab = Write(data);

    SRead r = Read(ab);
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    ASSERT_EQ(r.pdata->m_gearStory.m_aloadout.size(), 1u);
    const SLoadout &loadoutRead = r.pdata->m_gearStory.m_aloadout[0];
    EXPECT_EQ(loadoutRead.m_agearkBySlot[3], 270);
    EXPECT_EQ(loadoutRead.m_aqwBySlot[3], 44);
    ASSERT_EQ(loadoutRead.m_agear.C(), 2);
    EXPECT_EQ(loadoutRead.m_agear[1].m_value, 7);

    // A kind whose definition no longer keeps a value per loadout loses its stored pair.
    g_gearmgr.OnDefinitionUnloaded(&adef[1]);
    r = Read(ab);
    g_gearmgr.OnDefinitionUnloaded(&adef[0]);
    ASSERT_EQ(r.result, SAVEREAD_Ok);
    ASSERT_EQ(r.pdata->m_gearStory.m_aloadout[0].m_agear.C(), 1);
    EXPECT_EQ(r.pdata->m_gearStory.m_aloadout[0].m_agear[0].m_geark, 328);
    EXPECT_EQ(r.pdata->m_gearStory.m_aloadout[0].m_agear[0].m_value, 5);
}

// The older readers take other paths through the same records: every cut, and bytes changed at
// fixed seeds, end as corrupt or as a read, never as a crash.
TEST(SaveFile, OlderFilesCutOrScrambledNeverCrash)
{
    for (uint32_t version : {333u, 325u, 309u, 290u, 283u, 281u}) {
        SSaveGen g;
        g.version = version;
        qmtest::SSaveGenSlot slot;
        slot.aid = {1, 2, 3};
        slot.apath = {5, 6};
        slot.aiRing = {1, 2};
        g.aslot.push_back(slot);
        g.aworld.push_back({0x1234, 77, {1, 2}, {3}});
        g.acounter = {{8, 9}};
        g.aplaytime = {{"Hard", 12.75f}};
        const std::vector<uint8_t> ab = g.Build();
        const SRead r = Read(ab);
        ASSERT_EQ(r.result, SAVEREAD_Ok) << version;
        EXPECT_EQ(r.pdata->m_aworld.size(), version < 285 ? 0u : 1u) << version; // the old record is dropped
        for (size_t cb = 8; cb < ab.size(); ++cb) {
            std::vector<uint8_t> abCut(ab.begin(), ab.begin() + ptrdiff_t(cb));
            const uint32_t cbTotal = uint32_t(cb);
            std::memcpy(abCut.data() + 4, &cbTotal, 4);
            ASSERT_EQ(Read(abCut).result, SAVEREAD_Corrupt) << version << " " << cb;
        }
        std::mt19937 rng(version);
        for (int iRun = 0; iRun < 200; ++iRun) {
            std::vector<uint8_t> abFuzz = ab;
            for (int k = 0; k < 3; ++k)
                abFuzz[8 + rng() % (abFuzz.size() - 8)] = uint8_t(rng());
            const int32_t result = Read(abFuzz).result;
            EXPECT_TRUE(result == SAVEREAD_Ok || result == SAVEREAD_Corrupt) << version << " " << iRun;
        }
    }
}
