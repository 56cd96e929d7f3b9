#include "ne/core/stream.h"
#include "ne/file/texmeshformat.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes little-endian manifests, with hooks to damage single fields.
struct SBytes
{
    std::vector<uint8_t> ab;
    void U8(uint32_t b) { ab.push_back(uint8_t(b)); }
    void U16(uint32_t u) { Put(u, 2); }
    void U32(uint32_t u) { Put(u, 4); }
    void U64(uint64_t u) { Put(u, 8); }
    void Tag() { U32(CInStream::kguardStream); }
    void Str(const std::string &str)
    {
        U32(uint32_t(str.size()));
        ab.insert(ab.end(), str.begin(), str.end());
    }
    void Put(uint64_t u, int cb)
    {
        for (int i = 0; i < cb; ++i)
            ab.push_back(uint8_t(u >> (8 * i)));
    }
    void Header(const char *pszCode, uint8_t version, uint8_t target, uint8_t variant)
    {
        ab.insert(ab.end(), pszCode, pszCode + 4);
        U8(version);
        U8(target);
        U8(variant);
        U8(0);
        for (int i = 0; i < 16; ++i)
            U8(i);
        U32(0);
    }
};

struct SManifestSpec
{
    std::string strTex = "rock_d";
    uint8_t type = 0;
    uint8_t format = 12;
    std::string strMesh = "rock";
    uint8_t cBuffer = 2;
    std::vector<int32_t> aibStepEnd = {100, 400};
    uint32_t cbData = 400;
    int32_t cTexStored = 2;
    std::vector<uint32_t> acbTail = {64, 0};
};

std::vector<uint8_t> Manifest(const SManifestSpec &spec)
{
    SBytes b;
    b.Header("NAMS", 1, 29, 1);
    b.U32(0); // an empty string list: its count alone
    b.U32(uint32_t(spec.cTexStored));
    b.U32(1);
    std::vector<size_t> aiTailField;
    for (size_t i = 0; i < spec.acbTail.size(); ++i) {
        b.Str(i == 0 ? spec.strTex : spec.strTex + "_n");
        for (int j = 0; j < 16; ++j)
            b.U8(0);
        b.U64(0x1000 + i);
        b.U8(spec.type);
        b.U8(spec.format);
        b.U8(0);
        b.U8(1);
        b.U16(256);
        b.U16(256);
        b.U16(1);
        b.U8(9);
        b.U8(0);
        b.Tag();
        b.U64(28);
        aiTailField.push_back(b.ab.size());
        b.U64(0);
    }
    b.Tag();
    b.Tag();
    b.Str(spec.strMesh);
    for (int j = 0; j < 16; ++j)
        b.U8(0);
    b.U32(0);
    b.U32(spec.cbData);
    b.Tag();
    b.U32(1);
    b.U64(200);
    b.U32(0);
    b.U8(0);
    b.U8(0);
    b.U8(spec.cBuffer);
    for (int i = 0; i < spec.cBuffer; ++i)
        b.U32(uint32_t(i == 0 ? 0 : -1));
    b.Tag();
    b.U32(uint32_t(spec.aibStepEnd.size()));
    for (int32_t ibEnd : spec.aibStepEnd) {
        b.U8(1);
        b.U32(uint32_t(ibEnd));
    }
    b.Tag();
    const size_t iTailEnd = b.ab.size();
    b.U32(0);
    uint64_t ib = b.ab.size();
    for (size_t i = 0; i < spec.acbTail.size(); ++i) {
        std::memcpy(&b.ab[aiTailField[i]], &ib, 8);
        for (uint32_t j = 0; j < spec.acbTail[i]; ++j)
            b.U8(j);
        ib += spec.acbTail[i];
    }
    const uint32_t ibEnd = uint32_t(ib);
    std::memcpy(&b.ab[iTailEnd], &ibEnd, 4);
    b.Tag();
    return b.ab;
}

bool FParse(const std::vector<uint8_t> &ab, STexmanManifest *pman)
{
    return FReadTexmanManifest(ab.data(), ab.size(), pman);
}

} // namespace

TEST(TexmanFormat, HeadersAreCheckedByCodeVersionTargetAndVariant)
{
    struct SCase
    {
        const char *pszCode;
        uint8_t version, target, variant;
        bool fOk;
    };
    const SCase acase[] = {
        {"NAMS", 1, 29, 1, true}, {"NAMS", 1, 0, 0, true},  {"NAMS", 2, 0, 0, false},
        {"NAMS", 1, 5, 0, false}, {"NAMS", 1, 0, 2, false}, {"XTBS", 1, 0, 0, false},
    };
    for (const SCase &c : acase) {
        SBytes b;
        b.Header(c.pszCode, c.version, c.target, c.variant);
        CMemInStream stream(kgrfStreamDefault);
        stream.SetBlock(b.ab.size(), b.ab.data(), false, 0);
        STexmanHeader hdr;
        EXPECT_EQ(FReadTexmanHeader(stream, kmagicTexmanManifest, &hdr), c.fOk)
            << c.pszCode << int(c.version);
    }
    SBytes bShort;
    bShort.Header("NAMS", 1, 0, 0);
    bShort.ab.resize(27);
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(bShort.ab.size(), bShort.ab.data(), false, 0);
    STexmanHeader hdr;
    EXPECT_FALSE(FReadTexmanHeader(stream, kmagicTexmanManifest, &hdr));
}

TEST(TexmanFormat, AManifestGivesItsRecordsAndTheTailsBetweenTheirOffsets)
{
    STexmanManifest man;
    ASSERT_TRUE(FParse(Manifest(SManifestSpec()), &man));
    ASSERT_EQ(man.atex.size(), 2u);
    EXPECT_STREQ(man.atex[0].strName.Psz(), "rock_d");
    EXPECT_EQ(man.atex[0].desc.key, 0x1000u);
    EXPECT_EQ(man.atex[0].desc.format, 12);
    EXPECT_EQ(man.atex[0].desc.dx, 256);
    EXPECT_EQ(man.atex[0].desc.cLevel, 9);
    EXPECT_EQ(man.atex[0].cbTail, 64u);
    EXPECT_EQ(man.atex[1].cbTail, 0u); // no tail: its offset equals the next one
    ASSERT_EQ(man.amesh.size(), 1u);
    EXPECT_STREQ(man.amesh[0].strName.Psz(), "rock");
    ASSERT_EQ(man.amesh[0].alod.size(), 1u);
    EXPECT_EQ(man.amesh[0].alod[0].key, 200u);
    EXPECT_EQ(man.amesh[0].alod[0].aibBuffer[1], -1);
    EXPECT_EQ(man.amesh[0].cStep, 2);
    EXPECT_EQ(man.amesh[0].astep[1].ibEnd, 400);
}

TEST(TexmanFormat, DamagedManifestsFailTheirRead)
{
    struct SCase
    {
        const char *pszWhat;
        std::function<void(SManifestSpec &)> damage;
    };
    const SCase acase[] = {
        {"type above 3", [](SManifestSpec &s) { s.type = 4; }},
        {"format above 23", [](SManifestSpec &s) { s.format = 24; }},
        {"17 buffers", [](SManifestSpec &s) { s.cBuffer = 17; }},
        {"9 steps", [](SManifestSpec &s) { s.aibStepEnd = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }},
        {"step ends not increasing",
         [](SManifestSpec &s) {
             s.aibStepEnd = {300, 300};
         }},
        {"step end past the data",
         [](SManifestSpec &s) {
             s.aibStepEnd = {100, 401};
         }},
        {"more textures than bytes", [](SManifestSpec &s) { s.cTexStored = 0x7fffffff; }},
        {"negative count", [](SManifestSpec &s) { s.cTexStored = -1; }},
        {"name with ..", [](SManifestSpec &s) { s.strTex = "..\\..\\secret"; }},
        {"leading separator", [](SManifestSpec &s) { s.strMesh = "\\rock"; }},
        {"drive", [](SManifestSpec &s) { s.strTex = "c:rock"; }},
        {"256 characters", [](SManifestSpec &s) { s.strTex = std::string(256, 'a'); }},
    };
    for (const SCase &c : acase) {
        SManifestSpec spec;
        c.damage(spec);
        STexmanManifest man;
        EXPECT_FALSE(FParse(Manifest(spec), &man)) << c.pszWhat;
    }
    SManifestSpec spec;
    spec.strTex = std::string(253, 'a'); // the second record adds "_n": 255
    STexmanManifest man;
    EXPECT_TRUE(FParse(Manifest(spec), &man));

    // A tail offset out of order, and a tail end past the file.
    std::vector<uint8_t> ab = Manifest(SManifestSpec());
    ASSERT_TRUE(FParse(ab, &man));
    const uint64_t ibTail0 = man.atex[0].ibTail;
    std::vector<uint8_t> abSwap = ab;
    const uint64_t ibBad = ibTail0 + 1000;
    // The first record's tail field is the last 8 bytes before its record ends: find it by value.
    for (size_t i = 0; i + 8 <= abSwap.size(); ++i) {
        uint64_t u;
        std::memcpy(&u, &abSwap[i], 8);
        if (u == ibTail0) {
            std::memcpy(&abSwap[i], &ibBad, 8);
            break;
        }
    }
    EXPECT_FALSE(FParse(abSwap, &man));
    std::vector<uint8_t> abCut(ab.begin(), ab.end() - 8);
    EXPECT_FALSE(FParse(abCut, &man));
}

TEST(TexmanFormat, ContentNamesStayInsideTheirFolder)
{
    struct SCase
    {
        const char *pszName;
        bool fOk;
    };
    const SCase acase[] = {
        {"rock", true},  {"sub\\rock..d", true}, {"a..b", true},    {"..", false},       {"a\\..\\b", false},
        {"a/..", false}, {"/rock", false},       {"\\rock", false}, {"d:\\rock", false}, {"", false},
    };
    for (const SCase &c : acase)
        EXPECT_EQ(FTexmanNameSafe(c.pszName), c.fOk) << c.pszName;
}
