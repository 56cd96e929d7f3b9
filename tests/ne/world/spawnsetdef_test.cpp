#include "ne/world/spawnsetdef.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Two nodes (a root and its child) with three objects, two links and one
// injection: valid until a case damages it.
struct SDefFixture
{
    SDefFixture()
    {
        anode.resize(2);
        for (int i = 0; i < 2; ++i) {
            anode[i] = SSpawnNodeRecord{};
            anode[i].m_nameid = ~0ull;
            anode[i].m_iParent = int16_t(i - 1);
            anode[i].m_iFirstObject = int16_t(i == 0 ? 0 : 2);
            anode[i].m_iObjectEnd = int16_t(i == 0 ? 2 : 3);
            anode[i].m_iLinkBase = int16_t(i);
        }
        arec.resize(3);
        for (int i = 0; i < 3; ++i) {
            arec[i].Init();
            arec[i].m_iNode = int16_t(i / 2);
        }
        arec[1].m_iParent = 0;
        arec[2].m_idLocal = 4;
        ainj = {SSpawnInjection{2, 1, {}, nullptr}};
        aiLink = {0, 2};
        def = SSpawnSetDef{};
        def.m_anode = anode.data();
        def.m_cNode = 2;
        def.m_arec = arec.data();
        def.m_cRec = 3;
        def.m_ainjection = ainj.data();
        def.m_cInjection = 1;
        def.m_aiLink = aiLink.data();
        def.m_cLink = 2;
        def.m_cIndexStatic = -1;
    }

    std::vector<SSpawnNodeRecord> anode;
    std::vector<SSpawnRecord> arec;
    std::vector<SSpawnInjection> ainj;
    std::vector<int16_t> aiLink;
    SSpawnSetDef def;
};

} // namespace

TEST(SpawnSetDef, RecordDefaultsSpawnNothingAndNameNoNodeParentOrId)
{
    SSpawnRecord rec;
    std::memset(&rec, 0xab, sizeof(rec));
    rec.Init();
    EXPECT_EQ(rec.m_ppdata, nullptr);
    EXPECT_EQ(rec.m_iNode, -1);
    EXPECT_EQ(rec.m_iParent, -1);
    EXPECT_EQ(rec.m_wSpawn, 0xffff);
    EXPECT_EQ(rec.m_bSpawnFlags, 31 << 3);
    const auto *pb = reinterpret_cast<const uint8_t *>(&rec);
    for (int ib = 15; ib < 56; ++ib)
        EXPECT_EQ(pb[ib], 0) << ib;
    EXPECT_EQ(rec.m_nCopied, -1);
    EXPECT_EQ(rec.m_idLocal, -1);
}

TEST(SpawnSetDef, DamagedDefinitionsAreRefused)
{
    {
        SDefFixture fx;
        EXPECT_TRUE(FSpawnSetDefinitionValid(&fx.def));
        fx.def.m_cNode = fx.def.m_cRec = fx.def.m_cInjection = fx.def.m_cLink = 0;
        EXPECT_TRUE(FSpawnSetDefinitionValid(&fx.def)); // empty is not damaged
    }
    const std::vector<std::pair<const char *, std::function<void(SDefFixture &)>>> acase = {
        {"negative count", [](SDefFixture &fx) { fx.def.m_cRec = -1; }},
        {"count without data", [](SDefFixture &fx) { fx.def.m_anode = nullptr; }},
        {"node's parent after it", [](SDefFixture &fx) { fx.anode[0].m_iParent = 1; }},
        {"node is its own parent", [](SDefFixture &fx) { fx.anode[1].m_iParent = 1; }},
        {"first object outside", [](SDefFixture &fx) { fx.anode[1].m_iFirstObject = 3; }},
        {"object end before start", [](SDefFixture &fx) { fx.anode[1].m_iObjectEnd = 1; }},
        {"object end outside", [](SDefFixture &fx) { fx.anode[1].m_iObjectEnd = 4; }},
        {"link base outside", [](SDefFixture &fx) { fx.anode[1].m_iLinkBase = 3; }},
        {"negative link base", [](SDefFixture &fx) { fx.anode[0].m_iLinkBase = -1; }},
        {"object's node outside", [](SDefFixture &fx) { fx.arec[2].m_iNode = 2; }},
        {"object without node", [](SDefFixture &fx) { fx.arec[0].m_iNode = -1; }},
        {"object's parent after it", [](SDefFixture &fx) { fx.arec[1].m_iParent = 2; }},
        {"negative local id", [](SDefFixture &fx) { fx.arec[2].m_idLocal = -2; }},
        {"injection's object outside", [](SDefFixture &fx) { fx.ainj[0].m_iObject = 3; }},
        {"injection's node outside", [](SDefFixture &fx) { fx.ainj[0].m_iNode = -1; }},
        {"link outside", [](SDefFixture &fx) { fx.aiLink[1] = 3; }},
        {"link below -1", [](SDefFixture &fx) { fx.aiLink[0] = -2; }},
    };
    for (const auto &[psz, damage] : acase) {
        SDefFixture fx;
        damage(fx);
        EXPECT_FALSE(FSpawnSetDefinitionValid(&fx.def)) << psz;
    }
    EXPECT_FALSE(FSpawnSetDefinitionValid(nullptr));
}
