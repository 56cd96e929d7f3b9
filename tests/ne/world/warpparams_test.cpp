#include "ne/world/contentid.h"
#include "ne/world/warpparams.h"

#include <cstring>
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

} // namespace
