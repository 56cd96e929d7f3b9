#include "ne/core/allocstack.h"
#include "ne/render/drawlist.h"
#include "ne/render/fx.h"
#include "ne/render/glob.h"
#include "ne/render/renderview.h"
#include "ne/render/shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// An effect as the draw list reads it: pass kind, slot-table index and constant flags.
struct STestFx : CFx
{
    STestFx(uint32_t passk, int32_t islot, uint8_t grfConst = 0)
    {
        m_passk = passk;
        m_islot = islot;
        m_grfConst = grfConst;
    }
    ~STestFx() override { m_islot = -1; } // no slot-table entry is held
};

// The frame's pools with room for cItem items and cPacket packets, and a draw list on a view.
struct SDrawFixture
{
    std::vector<SDrawItem> aitem;
    std::vector<SDrawPacket> apacket;
    CRenderView view;
    CAllocStackFrame frame;
    CDrawList dl;

    explicit SDrawFixture(int cItem = 8192, int cPacket = 16) : aitem(cItem), apacket(cPacket)
    {
        g_drawItemPool.Reset(aitem.data(), cItem);
        g_drawPacketPool.Reset(apacket.data(), cPacket);
        dl.Init(&view);
    }
    ~SDrawFixture()
    {
        g_drawItemPool.Reset(nullptr, 0);
        g_drawPacketPool.Reset(nullptr, 0);
    }

    std::vector<const SDrawPacket *> Packets() const
    {
        std::vector<const SDrawPacket *> a;
        for (const SDrawPacket *p = view.m_ppacketFirst; p; p = p->pnext)
            a.push_back(p);
        return a;
    }
};

SXform Placed(float x, float y, float z)
{
    return {{g_vecXAxis, g_vecYAxis, g_vecZAxis, {x, y, z, 1.0f}}};
}

} // namespace

// Items are counted into their kinds: kinds 3 and 7 only give end entries of base up to kind 2,
// base + count(3) for kinds 3 to 6 and base + both counts from 7 on; each kind keeps the order
// items were added in, and each key's low bits name its own pool index.
TEST(DrawList, FlushGroupsItemsByPassKindInAddedOrder)
{
    SDrawFixture f;
    g_drawItemPool.c = 100; // another list's block came first
    STestFx fx3(3, 1), fx7(7, 2);
    int aValue[5] = {};
    const std::pair<CFx *, int> aadd[] = {{&fx7, 0}, {&fx3, 1}, {&fx7, 2}, {&fx3, 3}, {&fx3, 4}};
    for (const auto &add : aadd)
        f.dl.AddEffectItem(add.first, &aValue[add.second]);
    f.dl.Flush();

    const std::vector<const SDrawPacket *> apacket = f.Packets();
    ASSERT_EQ(apacket.size(), 1u);
    const SDrawPacket &packet = *apacket[0];
    EXPECT_EQ(packet.iBase, 100);
    for (int k = 0; k < kcDrawPassKind; ++k) {
        const int iEndExpected = k < 3 ? 100 : k < 7 ? 103 : 105;
        EXPECT_EQ(packet.aiEnd[k], iEndExpected) << k;
    }
    const int aiValueExpected[] = {1, 3, 4, 0, 2};
    for (int i = 0; i < 5; ++i) {
        const SDrawItem &item = f.aitem[100 + i];
        EXPECT_EQ(item.pobject, &aValue[aiValueExpected[i]]) << i;
        EXPECT_EQ(item.key & 0xFFFF, 100u + i) << i;
    }
    EXPECT_EQ(f.dl.CPending(), 0);
}

// The item after a full block moves the block into the pool before it is stored.
TEST(DrawList, FullPendingArrayFlushesBeforeTheNextItem)
{
    SDrawFixture f;
    STestFx fx(5, 0);
    for (int i = 0; i < CDrawList::s_cItemMax; ++i)
        f.dl.AddEffectItem(&fx, nullptr);
    EXPECT_TRUE(f.Packets().empty());
    f.dl.AddEffectItem(&fx, nullptr);
    ASSERT_EQ(f.Packets().size(), 1u);
    EXPECT_EQ(f.Packets()[0]->aiEnd[5], CDrawList::s_cItemMax);
    EXPECT_EQ(f.dl.CPending(), 1);
    f.dl.Flush();
    ASSERT_EQ(f.Packets().size(), 2u);
    EXPECT_EQ(f.Packets()[1]->iBase, CDrawList::s_cItemMax);
    EXPECT_EQ(f.Packets()[1]->pprev, f.Packets()[0]);
}

// Once a pool runs out, that block and every later block of the frame are dropped, and
// nothing is linked for them.
TEST(DrawList, ExhaustedPoolsDropWholeBlocks)
{
    {
        SDrawFixture f(3, 16);
        STestFx fx(1, 0);
        f.dl.AddEffectItem(&fx, nullptr);
        f.dl.AddEffectItem(&fx, nullptr);
        f.dl.FlushItems();
        for (int i = 0; i < 2; ++i)
            f.dl.AddEffectItem(&fx, nullptr);
        f.dl.FlushItems(); // 4 > 3: dropped
        f.dl.AddEffectItem(&fx, nullptr);
        f.dl.FlushItems(); // the counter stays above capacity: dropped too
        EXPECT_EQ(f.Packets().size(), 1u);
        EXPECT_GT(g_drawItemPool.c.load(), g_drawItemPool.cMax);
    }
    {
        SDrawFixture f(100, 1);
        STestFx fx(1, 0);
        for (int i = 0; i < 2; ++i) {
            f.dl.AddEffectItem(&fx, nullptr);
            f.dl.FlushItems();
        }
        EXPECT_EQ(f.Packets().size(), 1u);
        EXPECT_EQ(g_drawItemPool.c.load(), 1); // the dropped packet reserved no items
    }
}

// Distance-sorted kinds sort far items first under an ascending unsigned sort; kind 43 first
// subtracts its group from the distance bits.
TEST(DrawList, DistanceSortedKindsDrawFarItemsFirst)
{
    SDrawFixture f;
    STestFx fx(32, 0x1234);
    const SXform axform[2] = {Placed(2, 0, 0), Placed(0, 3, 0)}; // squared distances 4 and 9
    SGlobSetModel model = {axform, 2, nullptr, 0, {}};
    CGlobSet ainst[2];
    for (int i = 0; i < 2; ++i) {
        ainst[i].m_pmodel = &model;
        ainst[i].m_iXform = i;
        f.dl.AddItem(&fx, &ainst[i], nullptr);
    }
    f.dl.Flush();
    std::vector<SDrawItem> a(f.aitem.begin(), f.aitem.begin() + 2);
    std::sort(a.begin(), a.end(), [](const SDrawItem &x, const SDrawItem &y) { return x.key < y.key; });
    EXPECT_EQ(a[0].pobject, &ainst[1]);
    EXPECT_EQ((a[0].key >> 16) & 0xFFFF, 0x1234u);
    EXPECT_FLOAT_EQ(a[0].mat.row[3].y, 3.0f);

    STestFx fx43(43, 0);
    f.dl.AddItem(&fx43, &ainst[0], nullptr, 0.0f, 5);
    f.dl.Flush();
    const uint32_t dwFour = 0x40800000; // 4.0f
    EXPECT_EQ(f.aitem[2].key >> 32, uint32_t(0u - (dwFour - 5)));
}

// Each add operation packs its key as its layout says.
TEST(DrawList, KeyLayoutsByAddOperation)
{
    SDrawFixture f;
    SShader shader;
    shader.m_idSet = 0xC123; // page bits fall away
    SGlob glob;
    glob.m_iGroup = 0x2A;
    CGlobSet::SGlobSlot slot;
    slot.pglob = &glob;
    slot.pshader = &shader;
    CGlobSet inst;
    inst.m_serial = 0x0BCD;
    inst.m_aslot = &slot;
    inst.m_cSlot = 1;
    STestFx fxDefault(9, 0x1ABC), fxObject(15, 0x7), fxGroupSlot(22, 0x3), fxOrdered(50, 0x9ABC);
    int value = 0;

    f.dl.AddItem(&fxDefault, &inst, &slot, 0.5f, 0x25);
    f.dl.AddItem(&fxObject, &inst, &slot, 0.0f, 1);
    f.dl.AddItem(&fxGroupSlot, &inst, &slot, 0.0f, 1);
    f.dl.AddInstancedPart(&fxDefault, &slot, &value);
    f.dl.AddObjectItem(&fxDefault, &inst);
    f.dl.AddOrdered(0xDEADBEEF, &fxOrdered, &value);
    f.dl.AddOrderedIndex(7, &fxOrdered, 42);
    const SDrawGroupSource src = {0x33};
    f.dl.AddGroupedItem(&src, &fxDefault, &inst, &slot);

    const uint64_t mat = 0x0123ull << 33;
    const uint64_t slot9 = 0xABCull << 47;
    const uint64_t idGlob = f.dl.m_aitem[0].key & 0xFFFF0000ull;
    struct SCase
    {
        uint64_t mask;
        uint64_t key;
    } acase[] = {
        {~0xFFFF0000ull, mat | slot9 | (5ull << 59)},
        {~0ull, (0x0BCDull << 16) | mat | (7ull << 47) | (1ull << 59)},
        {~0xFFFF0000ull, mat | (3ull << 47) | (0xAull << 59)}, // the glob's group, low 5 bits
        {~0xFFFF0000ull, (1ull << 32) | mat | slot9},
        {~0ull, mat | slot9},
        {~0ull, (0x1ABCull << 16) | (0xDEADBEEFull << 32)},
        {~0ull, (0x1ABCull << 16) | (1ull << 31) | (7ull << 32)},
        {~0xFFFF0000ull, mat | slot9 | (0x13ull << 59)},
    };
    ASSERT_EQ(f.dl.CPending(), int(std::size(acase)));
    for (size_t i = 0; i < std::size(acase); ++i)
        EXPECT_EQ(f.dl.m_aitem[i].key & acase[i].mask, acase[i].key) << i;
    EXPECT_NE(idGlob, 0u);
    EXPECT_EQ(f.dl.m_aitem[3].key & 0xFFFF0000ull, idGlob); // the same glob, the same id
    EXPECT_FLOAT_EQ(f.dl.m_aitem[0].flParam, 0.5f);
    EXPECT_EQ(f.dl.m_aitem[3].pextra, &value);
    EXPECT_FLOAT_EQ(f.dl.m_aitem[3].mat.row[0].x, 1.0f); // instanced parts: identity
    EXPECT_FLOAT_EQ(f.dl.m_aitem[5].mat.row[3].w, 0.0f); // ordered items: zero
    EXPECT_EQ(f.dl.m_aitem[6].pobject, reinterpret_cast<void *>(intptr_t(42)));
    f.dl.Flush();
}

// Probe answers by the effect's flags, with no probe grid kept: none wanted, a cell outside
// the grid, or no sample taken.
TEST(DrawList, ProbeFieldsFollowTheEffectFlags)
{
    SDrawFixture f;
    const struct
    {
        uint8_t grf;
        int32_t iSample;
    } acase[] = {{0, -1}, {kgrfFxConstProbeCell, kiProbeOutsideGrid}, {kgrfFxConstProbeSample, 0},
                 {kgrfFxConstProbeCell | kgrfFxConstProbeSample, 0}};
    for (const auto &c : acase) {
        STestFx fx(9, 0, c.grf);
        f.dl.AddItem(&fx, nullptr, nullptr);
        const SDrawItem &item = f.dl.m_aitem[f.dl.CPending() - 1];
        EXPECT_EQ(item.iProbeSample, c.iSample) << int(c.grf);
        EXPECT_EQ(item.iProbeCell, -1);
    }
    f.dl.Flush();
}
