#include "ne/object/lo.h"
#include "ne/traverse/usablepoint.h"
#include "ne/world/contentid.h"
#include "ne/world/warpparams.h"

#include <cstring>
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include <string>

namespace {

STaskPath Path(std::initializer_list<uint64_t> ahash)
{
    STaskPath path;
    for (uint64_t hash : ahash)
        path.FAppend(hash);
    return path;
}

TEST(WarpParams, DestinationNameDropsOnlyTheUnnamedMarker)
{
    struct SCase
    {
        const char *psz;
        const char *pszStored;
    };
    for (const SCase &c : {SCase{"", ""}, SCase{"<unnamed>", ""}, SCase{"<UNNAMED>", ""},
                           SCase{" <unnamed>", " <unnamed>"}, SCase{"harbour", "harbour"}}) {
        SWarpParams params;
        params.SetDestinationName(CStr(c.psz));
        EXPECT_STREQ(params.strDestination.Psz(), c.pszStored) << "'" << c.psz << "'";
    }
}

TEST(WarpParams, CopyOwnsItsPathBuffersAtExactlyTheSourceCount)
{
    SWarpParams params;
    for (uint64_t i = 1; i <= 3; ++i)
        params.AddTaskPath(Path({i, 100 + i}), int32_t(i));
    params.AddTaskPath2(Path({7}), 77);
    params.iReload = 4;
    SWarpParams copy(params);
    EXPECT_EQ(copy.arypath.C(), 3);
    EXPECT_EQ(copy.arypath.m_cAlloc, 3);
    EXPECT_NE(copy.arypath.begin(), params.arypath.begin());
    EXPECT_EQ(copy.arypath[2].value, 3);
    EXPECT_EQ(copy.arypath2[0].value, 77);
    EXPECT_EQ(copy.iReload, 4);
    copy.ClearTaskPaths();
    copy.ClearTaskPaths2();
    EXPECT_EQ(params.arypath.C(), 3);
    EXPECT_EQ(params.arypath2.C(), 1);
    EXPECT_TRUE(params.FHasTaskPathStartingWith(2));
    EXPECT_FALSE(params.FHasTaskPathStartingWith(102)); // only the first hash of a path counts
}

TEST(WarpParams, TransformCountsAsSetOnlyByItsFirstRow)
{
    SWarpParams params;
    params.xfArrival.row[3] = SVec4{10, 20, 30, 1};
    params.xfArrival.row[0].w = 1;
    EXPECT_FALSE(params.FHasArrivalTransform());
    params.xfArrival.row[0].z = 0.5f;
    EXPECT_TRUE(params.FHasArrivalTransform());
    EXPECT_FALSE(params.FHasViewFrame());
    EXPECT_FALSE(params.FHasHorseTransform());
}

TEST(ContentId, HexRoundTripsAndShortOrBadTextLeavesZero)
{
    const std::string strHex = "00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100";
    SContentId id;
    id.FromHex(strHex.c_str());
    EXPECT_EQ(id.ab[1], 0x11);
    EXPECT_EQ(id.ab[16], 0xff);
    char ach[65];
    id.ToHex(ach);
    std::string strLower = strHex;
    for (char &ch : strLower)
        ch = char(std::tolower(ch));
    EXPECT_EQ(std::string(ach), strLower);
    id.kind = 0;
    EXPECT_EQ(std::string(id.ToString().Psz()), strLower.substr(0, 32));
    id.kind = 2;
    EXPECT_EQ(id.ToString().Cch(), 0);

    for (const std::string &strBad : {strHex.substr(0, 63), strHex.substr(0, 40) + "g" + strHex.substr(41)}) {
        SContentId idBad;
        idBad.FromHex(strHex.c_str());
        idBad.FromHex(strBad.c_str());
        EXPECT_TRUE(idBad.FIsZero()) << strBad;
    }
    SContentId idOther;
    idOther.FromHex(strHex.c_str());
    EXPECT_TRUE(SContentId::FEqual(id.ab, idOther.ab));
    idOther.ab[31] ^= 1;
    EXPECT_FALSE(SContentId::FEqual(id.ab, idOther.ab));
}

// A usable point registered for one test.
struct SUsable : STraversalUsable
{
    SUsable(float x, int32_t kindPoint, uint32_t grf, CBasic *pbasicOwnerNew, uint8_t fTakenNew, float dReachNew,
            int32_t iPointNew)
    {
        pos = SVec4{x, 0.0f, 0.0f, 1.0f};
        kind = kindPoint;
        grfKind = grf;
        grfOwnerUsable = 0x20;
        fTaken = fTakenNew;
        dReach = dReachNew;
        iPoint = iPointNew;
        SetOwner(pbasicOwnerNew);
        Register();
    }
};

TEST(WarpParams, ArrivalUsableIsTheNearestPointTheQueryAccepts)
{
    // The query's kind 0x20 offsets the search point 55.5 units along the arrival's x axis.
    SWarpParams params;
    params.xfArrival.row[0] = SVec4{1, 0, 0, 0};
    params.xfArrival.row[1] = SVec4{0, 1, 0, 0};
    params.xfArrival.row[2] = SVec4{0, 0, 1, 0};
    params.xfArrival.row[3] = SVec4{-55.5f, 0, 0, 1};
    SWarpUsableResult result;
    SVec4 pos = {};
    EXPECT_FALSE(params.FindArrivalUsable(&result, &pos)) << "a query without kinds searches";
    params.usable.grfKind = 0x20;
    params.usable.flCap = 50.0f;

    CLo loOwner;
    struct SCase
    {
        const char *pszWhy;
        std::vector<int> aiPoint; // the points registered, by index below
        uint8_t bSelector;
        int iWant; // -1: none
    };
    // Points: 0 free with an owner at 30; 1 taken (no owner) at 20; 2 kind 1 at 40 with reach 45;
    // 3 kind 2 at 10 with reach 5; 4 owned but offering no common kind at 5; 5 beyond the box;
    // 6 free at -30 (the same distance as 0).
    const SCase acase[] = {
        {"nearest free point", {0, 6}, 0, 0},
        {"on a tie the first found stays", {6, 0}, 0, 6},
        {"the selector asks for taken points", {0, 1}, 1, 1},
        {"a reach within the cap", {2}, 0, 2},
        {"a reach shorter than the distance", {3}, 0, -1},
        {"no common kind with the owner", {4, 0}, 0, 0},
        {"outside the box", {5}, 0, -1},
    };
    for (const SCase &c : acase) {
        std::vector<std::unique_ptr<SUsable>> apusable;
        for (int i : c.aiPoint) {
            switch (i) {
            case 0: apusable.push_back(std::make_unique<SUsable>(30.0f, 0, 0x20, &loOwner, 0, 0.0f, 0)); break;
            case 1: apusable.push_back(std::make_unique<SUsable>(20.0f, 0, 0x20, nullptr, 0, 0.0f, 1)); break;
            case 2: apusable.push_back(std::make_unique<SUsable>(40.0f, 1, 0x20, &loOwner, 0, 45.0f, 2)); break;
            case 3: apusable.push_back(std::make_unique<SUsable>(10.0f, 2, 0x20, &loOwner, 0, 5.0f, 3)); break;
            case 4: apusable.push_back(std::make_unique<SUsable>(5.0f, 0, 0x40, &loOwner, 0, 0.0f, 4)); break;
            case 5: apusable.push_back(std::make_unique<SUsable>(250.0f, 0, 0x20, &loOwner, 0, 0.0f, 5)); break;
            case 6: apusable.push_back(std::make_unique<SUsable>(-30.0f, 0, 0x20, &loOwner, 0, 0.0f, 6)); break;
            }
        }
        params.usable.bSelector = c.bSelector;
        params.usable.aflPreset[0] = 50.0f;
        SWarpUsableResult resultCase;
        const bool fFound = params.FindArrivalUsable(&resultCase, &pos);
        EXPECT_EQ(fFound, c.iWant >= 0) << c.pszWhy;
        if (fFound) {
            EXPECT_EQ(resultCase.iPoint, c.iWant) << c.pszWhy;
            EXPECT_EQ(resultCase.pbasicOwner, c.iWant == 1 ? nullptr : &loOwner) << c.pszWhy;
        }
    }

    // The owner link is weak: it goes when the owner dies, and the preset travels with the
    // selector.
    auto plo = std::make_unique<CLo>();
    SUsable usableTaken(30.0f, 0, 0x20, plo.get(), 1, 0.0f, 7);
    params.usable.bSelector = 1;
    params.usable.aflPreset[1] = 3.5f;
    params.usable.nPreset = 9;
    SWarpUsableResult resultTaken;
    ASSERT_TRUE(params.FindArrivalUsable(&resultTaken, &pos));
    EXPECT_EQ(resultTaken.pbasicOwner, plo.get());
    EXPECT_EQ(pos.x, 30.0f);
    EXPECT_EQ(resultTaken.aflPreset[1], 3.5f);
    EXPECT_EQ(resultTaken.nPreset, 9);
    usableTaken.SetOwner(nullptr);
    plo.reset();
    EXPECT_EQ(resultTaken.pbasicOwner, nullptr);
}

TEST(WarpParams, KindOffsetsOfTheUsableKinds)
{
    struct SCase
    {
        uint32_t grf;
        float x, z;
    };
    for (const SCase &c : {SCase{0x10, 55.5f, 150.0f}, SCase{0x80, 57.155f, 64.872f}, SCase{0x800, 50.0f, 180.0f},
                           SCase{0x10000, 0.0f, 227.55f}, SCase{0x200000, 55.5f, 99.9f}, SCase{0x30, 0.0f, 0.0f}}) {
        const SVec4 off = TraversalKindOffsetGet(c.grf);
        EXPECT_EQ(off.x, c.x) << std::hex << c.grf;
        EXPECT_EQ(off.y, 0.0f);
        EXPECT_EQ(off.z, c.z) << std::hex << c.grf;
    }
}

} // namespace
