#include "ne/core/ptrset.h"
#include "ne/environ/registeredobjects.h"
#include "ne/file/pack.h"
#include "ne/mission/waypointkinds.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/scriptvalue.h"
#include "ne/ui/uiproxies.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "tests/ne/natives/nativebyname.h"
#include "tests/support/worldobjects.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct LookupNatives : SProxyWorldFixture
{
    // prxffind through its thunk: the result at 0, oid at 8, the context at 16 when given.
    CBasic *PFind(uint64_t oid, CProxyFile *pproxyContext, bool fContext)
    {
        alignas(8) uint8_t ab[24] = {};
        std::memcpy(ab + 8, &oid, sizeof(oid));
        std::memcpy(ab + 16, &pproxyContext, sizeof(pproxyContext));
        PfnThunkOfNative("prxffind")(nullptr, ab, fContext ? 3 : 1);
        CBasic *pbasic = nullptr;
        std::memcpy(&pbasic, ab, sizeof(pbasic));
        if (pbasic)
            ScriptValue::Release(ab, kVarkObject); // the slot leaves the node's weak set
        return pbasic;
    }
};

} // namespace

TEST_F(LookupNatives, DefinitionsAreFoundByIdOrPathWithinTheirContext)
{
    CProxyFile *pproxyRegion = PNode(1, nullptr);
    CProxyFile *pproxyTown = PNode(2, pproxyRegion);
    CProxyFile *pproxyGate = PNode(3, pproxyTown);
    CProxyFile *pproxyElsewhere = PNode(9, nullptr);

    EXPECT_EQ(PFind(2, pproxyRegion, true), pproxyTown);
    EXPECT_EQ(PFind(2, pproxyElsewhere, true), nullptr);
    EXPECT_EQ(PFind(3, pproxyRegion, true), nullptr); // one id names a node right below the context
    EXPECT_EQ(PFind(1, nullptr, false), pproxyRegion); // the default context: the world's scope
    EXPECT_EQ(PFind(~0ull, pproxyRegion, true), nullptr);

    const uint64_t aoidPath[] = {2, 3};
    const SListView<uint64_t> path{aoidPath, 2}, pathEmpty{};
    EXPECT_EQ(PFindDefinitionByHashList(nullptr, &path, pproxyRegion), pproxyGate);
    EXPECT_EQ(PFindDefinitionByHashList(nullptr, &path, pproxyElsewhere), nullptr);
    EXPECT_EQ(PFindDefinitionByHashList(nullptr, &pathEmpty, pproxyRegion), nullptr);
}

TEST(PackLookup, AnswersTheListedPackOfTheIdOrNull)
{
    CPack *ppack = new CPack(0x5151, 3); // lists itself in the pack table
    ppack->refcount = 1;
    for (const uint64_t oid : {uint64_t(0x5151), uint64_t(0x5152), ~uint64_t(0)}) {
        alignas(8) uint8_t ab[16] = {}; // result at 0, oidpack at 8
        std::memcpy(ab + 8, &oid, sizeof(oid));
        PfnThunkOfNative("packlookup")(nullptr, ab, 1);
        CBasic *pbasic = nullptr;
        std::memcpy(&pbasic, ab, sizeof(pbasic));
        EXPECT_EQ(pbasic, oid == 0x5151 ? ppack : nullptr) << oid;
        if (pbasic)
            ScriptValue::Release(ab, kVarkObject);
    }
    EXPECT_EQ(ppack->refcount, 1);
    delete ppack;
}

namespace {

// A site lookup by kind through its thunk: the result at 0, the kind at 8.
CBasic *PSiteOfKind(const char *szNative, int32_t kind)
{
    alignas(8) uint8_t ab[16] = {};
    std::memcpy(ab + 8, &kind, sizeof(kind));
    PfnThunkOfNative(szNative)(nullptr, ab, 1);
    CBasic *pbasic = nullptr;
    std::memcpy(&pbasic, ab, sizeof(pbasic));
    if (pbasic)
        ScriptValue::Release(ab, kVarkObject);
    return pbasic;
}

struct SSiteTable
{
    const char *szNative;
    int ckind;
    void (*pfnPut)(int kind, CLo *plo); // fills one entry of the table the native reads
};

void PutWaypointSite(int kind, CLo *plo)
{
    SetTrackedRef(&PWaypointKindInfo(kind)->m_pbasicWaypoint, plo);
}

void PutWaypointSiteAlt(int kind, CLo *plo)
{
    SetTrackedRef(&PWaypointKindInfo(kind)->m_pbasicWorldMapMarker, plo);
}

const SSiteTable s_asitetable[] = {
    {"prxsfromfactoryk", 60, [](int kind, CLo *plo) { RegisterObject(plo, kind); }},
    {"prxsfromgpsuik", 28, [](int kind, CLo *plo) { RegisterUiProxy(kind, plo); }},
    {"prxsfromwaypointk", 79, PutWaypointSite},
    {"proxysitefromwaypointkalt", 79, PutWaypointSiteAlt},
};

} // namespace

TEST(SiteLookups, AnswerLiveProxySitesOfKindsInRangeOnly)
{
    CPack packBlock(0x6161, 4);
    SLoData dataBlock;
    dataBlock.m_ppackOwner = &packBlock;
    for (const SSiteTable &table : s_asitetable) {
        SCOPED_TRACE(table.szNative);
        CProxySite siteFirst, siteLast;
        CHeroSite siteHero; // a site, but not a proxy site
        CXo xoPlain;
        for (CXo *pxo : {static_cast<CXo *>(&siteFirst), static_cast<CXo *>(&siteLast),
                         static_cast<CXo *>(&siteHero), &xoPlain})
            pxo->m_pdata = &dataBlock;
        const int kindLast = table.ckind - 1;
        table.pfnPut(0, &siteFirst);
        table.pfnPut(kindLast, &siteLast);
        EXPECT_EQ(PSiteOfKind(table.szNative, 0), &siteFirst);
        EXPECT_EQ(PSiteOfKind(table.szNative, kindLast), &siteLast);
        EXPECT_EQ(PSiteOfKind(table.szNative, -1), nullptr);
        EXPECT_EQ(PSiteOfKind(table.szNative, table.ckind), nullptr);
        EXPECT_EQ(PSiteOfKind(table.szNative, 1), nullptr); // never filled

        table.pfnPut(1, &siteHero);
        table.pfnPut(2, &xoPlain);
        EXPECT_EQ(PSiteOfKind(table.szNative, 1), nullptr);
        EXPECT_EQ(PSiteOfKind(table.szNative, 2), nullptr);
        {
            CProxySite siteGone;
            siteGone.m_pdata = &dataBlock;
            table.pfnPut(3, &siteGone);
            EXPECT_EQ(PSiteOfKind(table.szNative, 3), &siteGone);
            siteGone.m_pdata = nullptr;
        }
        EXPECT_EQ(PSiteOfKind(table.szNative, 3), nullptr); // its site died

        for (int kind : {0, 1, 2, kindLast})
            table.pfnPut(kind, nullptr);
        for (CXo *pxo : {static_cast<CXo *>(&siteFirst), static_cast<CXo *>(&siteLast),
                         static_cast<CXo *>(&siteHero), &xoPlain})
            pxo->m_pdata = nullptr;
    }
}

TEST(SiteLookups, UiProxyEntriesTakeBlockPlacedObjectsOnly)
{
    CPack packBlock(0x6262, 4), packWorld(0x6363, 3);
    SLoData dataBlock, dataWorld;
    dataBlock.m_ppackOwner = &packBlock;
    dataWorld.m_ppackOwner = &packWorld;
    CProxySite siteKept, siteWorld;
    siteKept.m_pdata = &dataBlock;
    siteWorld.m_pdata = &dataWorld;
    RegisterUiProxy(5, &siteKept);
    RegisterUiProxy(5, &siteWorld); // refused: keeps the block-placed site
    EXPECT_EQ(PUiProxy(5), &siteKept);
    RegisterUiProxy(5, nullptr);
    EXPECT_EQ(PUiProxy(5), nullptr);
    siteKept.m_pdata = nullptr;
    siteWorld.m_pdata = nullptr;
}
