#include "warpharness.h"

#include "ne/character/hero.h"
#include "ne/core/hashname.h"
#include "ne/horse/horse.h"
#include "ne/horse/mountmgr.h"
#include "ne/object/rosterrole.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/castlist.h"
#include "ne/world/roster.h"

#include <gtest/gtest.h>
#include <memory>

// The hero's horses: coats to role names, the fixed horse names found among the live horses,
// the mount manager's claim, a step's horse, and the horse a warp brings along.

namespace {

using namespace qmwarp;

uint64_t Id(const char *psz)
{
    return uint64_t(HashName(psz));
}

class CTestHero final : public CStep
{
public:
    int32_t ClassId() const override { return 15; }
};

// A live horse in the world's horse list, playing a role of the given name.
struct SLiveHorse
{
    explicit SLiveHorse(uint64_t idSlot)
    {
        if (idSlot != ~0ull) {
            SRosterRoleRecord rec;
            rec.m_idRoleName = idSlot;
            CRosterRole *prole = PRosterRoleNew(nullptr, &rec, -1);
            horse.RosterEntrySet(prole);
            CBasic *pbasic = prole;
            DropObjectRef(&pbasic);
        }
        horse.LinkIntoWorld();
    }
    ~SLiveHorse() { horse.UnlinkFromWorld(); }
    CHorse horse;
};

class CastHorses : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pheroSaved = g_pHero;
        g_pHero = &m_hero;
    }
    void TearDown() override
    {
        g_pHero = m_pheroSaved;
        g_fHeroHorseIsLoaner = false;
        g_gamestate.m_hashCoatFirstHorse = ~0ull;
        g_gamestate.m_hashCoatHeroHorse = ~0ull;
    }

    CTestHero m_hero;
    CCastList m_cast;
    CLo *m_pheroSaved = nullptr;
};

TEST(CastHorseNames, CoatsGiveTheirHorsesAndAnUnknownCoatTheDappleOne)
{
    struct SCase
    {
        uint64_t hashCoat;
        uint64_t idPlain;
        uint64_t idArrows;
    };
    const SCase acase[] = {
        {Id("black"), Id("horse_hero_black"), Id("horse_hero_black_arrows")},
        {Id("new_game_plus"), Id("horse_hero_ngp"), Id("horse_hero_ngp_arrows")},
        {Id("special"), 0xd8254c755097b409ull, 0xd9f7c42d12ec63faull},
        {Id("loaner"), 0xcfaae49b6d379635ull, 0xcfaae49b6d379635ull},
        {Id("piebald"), Id("horse_hero_dapple"), Id("horse_hero_dapple")},
        {~0ull, Id("horse_hero_dapple"), Id("horse_hero_dapple")},
    };
    for (const SCase &c : acase) {
        EXPECT_EQ(HorseNameForCoat(c.hashCoat, false), c.idPlain) << std::hex << c.hashCoat;
        EXPECT_EQ(HorseNameForCoat(c.hashCoat, true), c.idArrows) << std::hex << c.hashCoat;
    }
}

TEST_F(CastHorses, FixedHorseNamesFindTheLiveHorseOfTheirRoleOrCoat)
{
    g_gamestate.m_hashCoatFirstHorse = Id("white");
    g_gamestate.m_hashCoatHeroHorse = Id("black");
    SLiveHorse horseStray(Id("horse"));
    SLiveHorse horseWhite(Id("horse_hero_white"));
    SLiveHorse horseBlackArrows(Id("horse_hero_black_arrows"));
    SLiveHorse horseBlack(Id("horse_hero_black"));
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseFirst), &horseWhite.horse);
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseFirstArrows), nullptr) << "no white horse with arrows";
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseDefault), &horseBlack.horse);
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseArrows), &horseBlackArrows.horse);
    EXPECT_EQ(m_cast.PFixedMember(khashCastHero), &m_hero);

    // A horse playing the fixed role itself comes first in list order.
    SLiveHorse horseFirst(khashCastHorseFirst);
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseFirstArrows), &horseFirst.horse);

    // The loaner flag sends both hero-horse names to the loaner's role.
    g_fHeroHorseIsLoaner = true;
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseDefault), nullptr);
    SLiveHorse horseLoaner(0x46b72a48cbdb953full);
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseDefault), &horseLoaner.horse);
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseArrows), &horseLoaner.horse);

    // The claimed horse is the one the hero's mount manager holds.
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseClaimed), nullptr);
    horseStray.horse.PRosterEntry()->m_grfRole |= kfRoleLinkable;
    ASSERT_TRUE(m_hero.PMountManager()->FClaimHorse(&horseStray.horse));
    EXPECT_EQ(m_cast.PFixedMember(khashCastHorseClaimed), &horseStray.horse);
}

TEST_F(CastHorses, TheMountManagerTakesOnlyAHorseTheOwnerMayHave)
{
    enum
    {
        NONE,
        OWNER,
        OTHER,
        DEAD_OTHER
    };
    struct SCase
    {
        const char *pszWhy;
        bool fOwnerHero;
        int64_t grfRole; // -1: the horse plays no role
        int rider;
        int claimant;
        bool fHeroHorse;
        bool fWant;
        bool fHeld; // the claim moved to the owner
    };
    const SCase acase[] = {
        {"a free horse", false, -1, NONE, NONE, false, true, true},
        {"a role that allows riders", false, kfRoleLinkable, NONE, NONE, false, true, true},
        {"a role without the rider tag", true, 0, NONE, NONE, false, false, false},
        {"ridden by someone else", true, -1, OTHER, NONE, false, false, false},
        {"ridden by the owner already", false, -1, OWNER, NONE, false, true, false},
        {"a hero horse for an NPC", false, -1, NONE, NONE, true, false, false},
        {"a hero horse for the hero", true, -1, NONE, NONE, true, true, true},
        {"reserved by another, asked by an NPC", false, -1, NONE, OTHER, false, false, false},
        {"reserved by another, asked by the hero", true, -1, NONE, OTHER, false, true, true},
        {"reserved by a dead character", true, -1, NONE, DEAD_OTHER, false, false, false},
    };
    for (const SCase &c : acase) {
        CTestHero hero;
        CStep npc;
        CStep *pstepOwner = c.fOwnerHero ? static_cast<CStep *>(&hero) : &npc;
        CStep stepOther;
        CHorse horse;
        CRosterRole *prole = nullptr;
        if (c.grfRole >= 0) {
            SRosterRoleRecord rec;
            rec.m_idRoleName = Id("horse");
            prole = PRosterRoleNew(nullptr, &rec, -1);
            prole->m_grfRole = uint32_t(c.grfRole);
            horse.RosterEntrySet(prole);
        }
        horse.SetHeroHorse(c.fHeroHorse);
        if (c.rider != NONE)
            SetHorseRider(&horse, c.rider == OWNER ? pstepOwner : &stepOther);
        if (c.claimant != NONE) {
            stepOther.m_deathState = c.claimant == DEAD_OTHER ? 3 : 0;
            ASSERT_TRUE(stepOther.PMountManager()->FClaimHorse(&horse)) << c.pszWhy;
        }
        EXPECT_EQ(pstepOwner->PMountManager()->FClaimHorse(&horse), c.fWant) << c.pszWhy;
        EXPECT_EQ(pstepOwner->PMountManager()->PMount(), c.fHeld ? &horse : nullptr) << c.pszWhy;
        if (c.fHeld) {
            EXPECT_EQ(horse.PClaimant(), pstepOwner) << c.pszWhy;
            EXPECT_EQ(stepOther.PMountManager()->PMount(), nullptr) << "a horse has one claimant: " << c.pszWhy;
        } else if (c.claimant != NONE) {
            EXPECT_EQ(horse.PClaimant(), &stepOther) << c.pszWhy;
        }
        pstepOwner->PMountManager()->Reset(3);
        stepOther.PMountManager()->Reset(3);
        horse.RosterEntrySet(nullptr);
        if (prole) {
            CBasic *pbasic = prole;
            DropObjectRef(&pbasic);
        }
    }
    CMountManager mountmgr(&m_hero);
    EXPECT_FALSE(mountmgr.FClaimHorse(nullptr));
    // The held horse is a weak link, and so is the horse's claimant.
    {
        CHorse horse;
        ASSERT_TRUE(mountmgr.FClaimHorse(&horse));
        EXPECT_TRUE(horse.m_fClaimedByHero);
    }
    EXPECT_EQ(mountmgr.PMount(), nullptr);
    CHorse horse;
    {
        CStep stepGone;
        ASSERT_TRUE(stepGone.PMountManager()->FClaimHorse(&horse));
    }
    EXPECT_EQ(horse.PClaimant(), nullptr);
    EXPECT_TRUE(horse.m_fEverClaimed);
}

TEST_F(CastHorses, AnNpcTakesAHeroHorseOnlyInAHeroHorseRoster)
{
    CHorse horseLead;
    horseLead.SetHeroHorse(true);
    CHorse horse;
    horse.SetHeroHorse(true);
    CStep npc;
    CRoster roster;
    SRosterRoleRecord rec;
    CRosterRole *proleHorse = PRosterRoleNew(&roster, &rec, 0);
    CRosterRole *proleNpc = PRosterRoleNew(&roster, &rec, 1);
    roster.AddSlot(proleHorse);
    roster.AddSlot(proleNpc);
    npc.RosterEntrySet(proleNpc);
    EXPECT_FALSE(npc.PMountManager()->FClaimHorse(&horse)) << "the roster has no member yet";
    proleHorse->SetMember(&horseLead);
    EXPECT_TRUE(npc.PMountManager()->FClaimHorse(&horse));
    proleHorse->SetMember(nullptr);
    npc.RosterEntrySet(nullptr);
    roster.Despawn();
    for (CRosterRole *p : {proleHorse, proleNpc}) {
        CBasic *pbasic = p;
        DropObjectRef(&pbasic);
    }
}

TEST_F(CastHorses, ARiderTakesTheHorseFromItsEarlierRider)
{
    CTestHero stepOther;
    CHorse horse;
    SetHorseRider(&horse, &stepOther);
    SetHorseRider(&horse, &m_hero);
    EXPECT_EQ(horse.PRider(), &m_hero);
    EXPECT_TRUE(m_hero.FIsRiding());
    EXPECT_EQ(m_hero.m_pstepMount, &horse);
    EXPECT_FALSE(stepOther.FIsRiding());
    EXPECT_EQ(stepOther.m_pstepMount, nullptr);
}

TEST_F(CastHorses, AStepsHorseIsTheOneItHoldsElseNoneWithoutAMemberToSpawn)
{
    CHorse horse;
    ASSERT_TRUE(m_hero.PMountManager()->FClaimHorse(&horse));
    EXPECT_EQ(m_cast.PEnsureHorseForStep(&m_hero, 0), &horse);
    m_hero.PMountManager()->Reset(3);
    // No cast member is named "horse": nothing spawns.
    EXPECT_EQ(m_cast.PEnsureHorseForStep(&m_hero, 0), nullptr);
    EXPECT_EQ(m_cast.PEnsureHorseForStep(nullptr, 0), nullptr);
}

TEST_F(CastHorses, ClaimedRoleOffersItsHorseToTheHero)
{
    CHorse horse;
    SRosterRoleRecord rec;
    rec.m_idRoleName = khashCastHorseClaimed;
    CRosterRole *prole = PRosterRoleNew(nullptr, &rec, -1);
    prole->SetMember(&horse);
    EXPECT_EQ(m_cast.PSpawnMemberForRole(prole, 0, 0), &horse);
    EXPECT_EQ(m_hero.PMountManager()->PMount(), &horse);
    EXPECT_EQ(horse.PRosterEntry(), prole);
    horse.RosterEntrySet(nullptr);
    prole->SetMember(nullptr);
    CBasic *pbasic = prole;
    DropObjectRef(&pbasic);
}

// The warp's placement of the hero's horse.
class WarpHorse : public WarpTrace
{
protected:
    void SetUp() override
    {
        WarpTrace::SetUp();
        m_pheroSaved = g_pHero;
        g_pHero = &m_hero;
    }
    void TearDown() override
    {
        g_pHero = m_pheroSaved;
        WarpTrace::TearDown();
    }

    std::unique_ptr<CWarpRequest> PRequest(int32_t arrivalMode)
    {
        SWarpParams params;
        params.arrivalMode = arrivalMode;
        params.groundSnap = 0;
        // Facing along y, slightly tilted.
        params.xfArrival.row[0] = SVec4{0, 0.8f, 0.6f, 0};
        params.xfArrival.row[1] = SVec4{-1, 0, 0, 0};
        params.xfArrival.row[2] = SVec4{0, -0.6f, 0.8f, 0};
        params.xfArrival.row[3] = SVec4{10, 20, 30, 1};
        return std::make_unique<CWarpRequest>(params, SWarpOptions());
    }

    CTestHero m_hero;
    CLo *m_pheroSaved = nullptr;
};

TEST_F(WarpHorse, ArrivingMountedTheHeroRidesItsHorseEvenFromAnotherRider)
{
    CHorse horse;
    CTestHero stepOther;
    ASSERT_TRUE(m_hero.PMountManager()->FClaimHorse(&horse));
    SetHorseRider(&horse, &stepOther);
    auto preq = PRequest(2);
    preq->PlaceHeroHorse(&m_hero);
    EXPECT_EQ(horse.PRider(), &m_hero);
    EXPECT_EQ(stepOther.m_pstepMount, nullptr);
    // Beside the hero along its y axis, upright and facing the way the hero faces.
    SXform xf;
    horse.GetMatWorld(xf);
    EXPECT_FLOAT_EQ(xf.row[3].x, 10.0f - 100.0f);
    EXPECT_FLOAT_EQ(xf.row[3].y, 20.0f);
    EXPECT_FLOAT_EQ(xf.row[3].z, 30.0f);
    EXPECT_FLOAT_EQ(xf.row[0].y, 1.0f);
    EXPECT_FLOAT_EQ(xf.row[0].z, 0.0f);
    EXPECT_FLOAT_EQ(xf.row[2].z, 1.0f);
}

TEST_F(WarpHorse, AGivenHorseTransformPlacesTheHorseThereAndTheHeroOnlyClaimsIt)
{
    CHorse horse;
    ASSERT_TRUE(m_hero.PMountManager()->FClaimHorse(&horse));
    auto preq = PRequest(0);
    preq->m_params.xfHorse.row[0] = SVec4{1, 0, 0, 0};
    preq->m_params.xfHorse.row[1] = SVec4{0, 1, 0, 0};
    preq->m_params.xfHorse.row[2] = SVec4{0, 0, 1, 0};
    preq->m_params.xfHorse.row[3] = SVec4{-5, -6, -7, 1};
    preq->PlaceHeroHorse(&m_hero);
    EXPECT_EQ(horse.PRider(), nullptr);
    EXPECT_EQ(m_hero.PMountManager()->PMount(), &horse);
    SXform xf;
    horse.GetMatWorld(xf);
    EXPECT_FLOAT_EQ(xf.row[3].x, -5.0f);
    EXPECT_FLOAT_EQ(xf.row[3].z, -7.0f);

    // Neither riding nor a horse transform: the mount manager starts over.
    auto preqOnFoot = PRequest(0);
    preqOnFoot->PlaceHeroHorse(&m_hero);
    EXPECT_EQ(m_hero.PMountManager()->PMount(), nullptr);
    EXPECT_EQ(m_hero.PMountManager()->m_mode, 3);
}

} // namespace
