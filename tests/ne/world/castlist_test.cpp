#include "ne/core/hashname.h"
#include "ne/character/step.h"
#include "ne/core/ptrset.h"
#include "ne/object/rosterrole.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/castlist.h"
#include "ne/world/gamemode.h"
#include "ne/world/roster.h"
#include "ne/world/worldmgr.h"
#include "tests/support/boundtaskgraph.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <new>

// The cast list's name lookups: the fixed names, variant remaps, shared slots, groups and texts.

namespace {

// A definition built in place that sets only its members must read as having no remaps, groups
// or texts, whatever the memory held before.
TEST(CastList, ADefinitionsUnsetArraysAreEmpty)
{
    alignas(SCastListData) unsigned char ab[sizeof(SCastListData)];
    std::memset(ab, 0xa5, sizeof(ab));
    auto *pdata = new (ab) SCastListData;
    SCastMemberEntry entry = {};
    entry.idName = uint64_t(HashName("guard"));
    pdata->arymember = {&entry, 1, 0};
    EXPECT_EQ(pdata->arygroup.c, 0);
    EXPECT_EQ(pdata->arytext.c, 0);
    EXPECT_EQ(pdata->aryremap.c, 0);
    EXPECT_EQ(pdata->aryremap.p, nullptr);

    CCastList cast;
    auto *prec = new CCastList::SMemberRecord{&entry, nullptr, nullptr, -1};
    cast.m_aprec.push_back(prec);
    cast.m_mpidirec[entry.idName] = 0;
    cast.m_pdata = pdata;
    EXPECT_EQ(cast.PFindRecord(entry.idName), prec); // the remap loop reads no garbage count
    cast.m_pdata = nullptr;
    pdata->~SCastListData();
}

TEST(CastList, FixedNamesAreTheHashesOfTheirTexts)
{
    const struct
    {
        const char *psz;
        uint64_t hash;
    } acase[] = {
        {"hero", khashCastHero},
        {"hero_horse_first", khashCastHorseFirst},
        {"hero_horse_first_arrows", khashCastHorseFirstArrows},
        {"hero_horse_default", khashCastHorseDefault},
        {"hero_horse_arrows", khashCastHorseArrows},
        {"hero_horse_claimed", khashCastHorseClaimed},
    };
    for (const auto &c : acase) {
        EXPECT_EQ(uint64_t(HashName(c.psz)), c.hash) << c.psz;
        EXPECT_TRUE(CCastList::FIsFixedName(c.hash)) << c.psz;
    }
    EXPECT_EQ(khashCastHero, 0x672e5ceull);
    EXPECT_TRUE(CCastList::FIsFixedName(khashCastHeroAlias));
    EXPECT_FALSE(CCastList::FIsFixedName(uint64_t(HashName("horse"))));
}

// The variant flags that remaps test are read from the story when the list is built, and only
// while a story graph is loaded: a New Game Plus slot has passed the milestone, the expansion
// island counts only outside New Game Plus.
TEST(CastList, VariantsFollowTheStoryOnlyWhileAGraphIsLoaded)
{
    const struct
    {
        bool fGraph;
        uint8_t gamemode;
        const char *pszWorld;
        uint32_t grfExpected;
    } acase[] = {
        {false, kGamemodeNewGamePlus, "oskel", 0},
        {true, kGamemodeNewGamePlus, "oskel", kgrfCastMilestone | kgrfCastNewGamePlus},
        {true, kGamemodeStory, "oskel", kgrfCastExpansion},
        {true, kGamemodeStory, "harbour", 0},
    };
    const uint8_t gamemodeSaved = g_gamestate.m_keySlot.bKind;
    const uint64_t hashWorldSaved = g_worldmgr.m_hashWorldName;
    SCastListData data;
    for (const auto &c : acase) {
        std::unique_ptr<SBoundTaskGraph> pgraph;
        if (c.fGraph) {
            pgraph = std::make_unique<SBoundTaskGraph>("node m\ninst a node=m\nentry a\n");
            ASSERT_TRUE(pgraph->m_fBound);
        }
        g_gamestate.m_keySlot.bKind = c.gamemode;
        g_worldmgr.m_hashWorldName = uint64_t(HashName(c.pszWorld));
        CCastList cast;
        cast.m_pdata = &data;
        cast.m_grfVariant = ~0u;
        cast.RefreshWorldState();
        EXPECT_EQ(cast.m_grfVariant, c.grfExpected) << c.fGraph << " " << int(c.gamemode) << " " << c.pszWorld;
        cast.m_pdata = nullptr;
        g_pActiveCastList = nullptr;
        g_rostercastlinks = SRosterCastLinks{};
    }
    g_gamestate.m_keySlot.bKind = gamemodeSaved;
    g_worldmgr.m_hashWorldName = hashWorldSaved;
}

// A cast list over a definition in memory, its records made as the build makes them for members
// whose templates resolved.
class CastListLookup : public testing::Test
{
protected:
    void SetUp() override
    {
        m_aentry[0] = Entry("guard_a", 11, 0x5107);
        m_aentry[1] = Entry("guard_b", 12, 0x5107);
        m_aentry[2] = Entry("guard_ngp", 13, ~0ull);
        m_aentry[3] = Entry("smith", 14, ~0ull);
        m_aremap[0] = SCastRemap{Id("guard_a"), Id("guard_ngp"), kgrfCastNewGamePlus | kgrfCastMilestone, 0};
        m_aremap[1] = SCastRemap{Id("guard_a"), Id("smith"), kgrfCastNewGamePlus, 0};
        m_aidGroup[0] = Id("guard_a");
        m_aidGroup[1] = Id("guard_b");
        m_group = SCastNameGroup{Id("guards"), {m_aidGroup, 2, 0}};
        m_text = SCastTextId{Id("crowd"), 99};
        m_data.arymember = {m_aentry, 4, 0};
        m_data.arygroup = {&m_group, 1, 0};
        m_data.arytext = {&m_text, 1, 0};
        m_data.aryremap = {m_aremap, 2, 0};
        m_cast.m_pdata = &m_data;
        for (int i = 0; i < 4; ++i) {
            const int islot = m_aentry[i].keySharedSlot == ~0ull ? -1 : 0;
            m_cast.m_aprec.push_back(new CCastList::SMemberRecord{&m_aentry[i], nullptr, nullptr, islot});
            m_cast.m_mpidirec[m_aentry[i].idName] = i;
        }
        m_cast.m_aslot.push_back(CCastList::SSlot{0x5107, nullptr});
        m_cast.m_mpidgroup[m_group.idGroup] = &m_group.arymember;
    }
    void TearDown() override { m_cast.m_pdata = nullptr; }

    static uint64_t Id(const char *psz) { return uint64_t(HashName(psz)); }
    static SCastMemberEntry Entry(const char *psz, uint64_t idText, uint64_t keySlot)
    {
        SCastMemberEntry entry = {};
        entry.idName = Id(psz);
        entry.idText = idText;
        entry.keySharedSlot = keySlot;
        entry.iLink = 0;
        entry.iLinkAlt = -1;
        return entry;
    }

    SCastMemberEntry m_aentry[4];
    SCastRemap m_aremap[2];
    uint64_t m_aidGroup[2];
    SCastNameGroup m_group;
    SCastTextId m_text;
    SCastListData m_data;
    CCastList m_cast;
};

TEST_F(CastListLookup, RemapNeedsAllItsFlagsAndTheFirstMatchingOneWins)
{
    const struct
    {
        uint32_t grfVariant;
        const char *pszFound;
    } acase[] = {
        {0, "guard_a"},
        {kgrfCastMilestone, "guard_a"},
        {kgrfCastNewGamePlus, "smith"}, // the first remap lacks its milestone flag
        {kgrfCastNewGamePlus | kgrfCastMilestone, "guard_ngp"},
    };
    for (const auto &c : acase) {
        m_cast.m_grfVariant = c.grfVariant;
        const CCastList::SMemberRecord *prec = m_cast.PFindRecord(Id("guard_a"));
        ASSERT_NE(prec, nullptr);
        EXPECT_EQ(prec->pentry->idName, Id(c.pszFound)) << c.grfVariant;
    }
    EXPECT_EQ(m_cast.PFindRecord(~0ull), nullptr);
    EXPECT_EQ(m_cast.PFindRecord(khashCastHero), nullptr);
    EXPECT_TRUE(m_cast.FHasMember(khashCastHorseClaimed));
    EXPECT_TRUE(m_cast.FIsMemberLoaded(khashCastHorseClaimed)); // even with no horse at all
}

TEST_F(CastListLookup, MembersOfOneSharedSlotAreFoundAsTheSameCharacter)
{
    EXPECT_EQ(m_cast.PFindMember(Id("guard_a")), nullptr);
    CLo lo;
    m_cast.m_aslot[0].plo = &lo;
    EXPECT_EQ(m_cast.PFindMember(Id("guard_a")), &lo);
    EXPECT_EQ(m_cast.PFindMember(Id("guard_b")), &lo);
    // A member without a shared slot is reached through its roster role only.
    EXPECT_EQ(m_cast.PFindMember(Id("smith")), nullptr);
    m_cast.m_aslot[0].plo = nullptr;
}

TEST_F(CastListLookup, GroupsAndTextIds)
{
    const SCastArray<uint64_t> *pgroup = m_cast.PNameGroup(Id("guards"));
    ASSERT_NE(pgroup, nullptr);
    EXPECT_EQ(pgroup->c, 2);
    EXPECT_EQ(m_cast.PNameGroup(Id("nobody")), nullptr);
    EXPECT_EQ(m_cast.GetMemberTextId(Id("smith")), 14u);
    EXPECT_EQ(m_cast.GetMemberTextId(Id("crowd")), 99u);
    EXPECT_EQ(m_cast.GetMemberTextId(Id("nobody")), ~0ull);
}

TEST_F(CastListLookup, ARolesCharacterFillsItsSharedSlotAndTakesTheRole)
{
    CStep step;
    SRosterRoleRecord rec;
    rec.m_idRoleName = Id("guard_a");
    CRosterRole *prole = PRosterRoleNew(nullptr, &rec, -1);
    prole->SetMember(&step);
    EXPECT_EQ(m_cast.PSpawnMemberForRole(prole, 0, 0), &step);
    EXPECT_EQ(step.PRosterEntry(), prole);
    // The other member of the slot is now the same character.
    EXPECT_EQ(m_cast.PFindMember(Id("guard_b")), &step);

    // A member with neither a character nor a template spawns nothing.
    rec.m_idRoleName = Id("smith");
    CRosterRole *proleSmith = PRosterRoleNew(nullptr, &rec, -1);
    EXPECT_EQ(m_cast.PSpawnMemberForRole(proleSmith, 0, 0), nullptr);
    EXPECT_EQ(m_cast.PSpawnMember(Id("smith"), 0, 0), nullptr);
    EXPECT_EQ(m_cast.PSpawnMember(khashCastHero, 0, 0), nullptr) << "the hero is found, never spawned";

    step.RosterEntrySet(nullptr);
    prole->SetMember(nullptr);
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_cast.m_aslot[0].plo), nullptr);
    for (CRosterRole *p : {prole, proleSmith}) {
        CBasic *pbasic = p;
        DropObjectRef(&pbasic);
    }
}

} // namespace
