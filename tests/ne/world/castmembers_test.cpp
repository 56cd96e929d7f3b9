#include "ne/character/step.h"
#include "ne/core/hashname.h"
#include "ne/core/ptrset.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/horse/horse.h"
#include "ne/horse/mountmgr.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/rosterrole.h"
#include "ne/world/castlist.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnrequest.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"
#include "tests/support/worldobjects.h"
#include "tools/worldkit/spawnsetkit.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>

// Cast members made from their templates: whether a member's data is loaded, a hidden member, the
// role a spawned character plays, and the horse a character names for itself.

namespace {

constexpr int32_t kcidStepData = 724;
constexpr int32_t kcidHorseData = 726;

uint64_t Id(const char *psz)
{
    return uint64_t(HashName(psz));
}

// A pack entry whose spawn set is one object of the data class.
struct SEntry
{
    SEntry(const char *pszEntry, CPack *ppack, int32_t cidData)
        : image(worldkit::TreeFixture(1, 1, cidData)), hash(Id(pszEntry))
    {
        SSpawnSetDef *pdef = image.PDef();
        std::memcpy(pdef->m_abHeader, &hash, sizeof(hash));
        pdef->m_ppackDefault = ppack;
        g_packset.RegisterEntry(reinterpret_cast<SPackNamedEntry *>(pdef));
    }
    ~SEntry() { g_packset.UnregisterEntry(reinterpret_cast<SPackNamedEntry *>(image.PDef())); }

    worldkit::CSpawnSetImage image;
    uint64_t hash;
};

// Members "guard" (a template and an alternate one), "porter" (sharing a slot), "ghost" (its
// template names an entry no pack holds) and "horse_grey", each spawned from a site of the
// ready pack.
class CastMembers : public SWorldObjectsFixture
{
protected:
    CastMembers()
    {
        m_ppack->m_statePublic = 6;
        m_psiteGuard = PSite(m_entryStep.hash);
        m_psiteGuardAlt = PSite(m_entryStep.hash);
        m_psitePorter = PSite(m_entryStep.hash);
        m_psiteGhost = PSite(Id("cast/nowhere"));
        m_psiteHorse = PSite(m_entryHorse.hash);
        m_aentry[0] = Entry("guard", ~0ull);
        m_aentry[1] = Entry("porter", 0x77);
        m_aentry[2] = Entry("ghost", ~0ull);
        m_aentry[3] = Entry("horse_grey", ~0ull);
        m_data.arymember = {m_aentry, 4, 0};
        m_cast.m_pdata = &m_data;
        AddRecord(0, m_psiteGuard, m_psiteGuardAlt, -1);
        AddRecord(1, m_psitePorter, nullptr, 0);
        AddRecord(2, m_psiteGhost, nullptr, -1);
        AddRecord(3, m_psiteHorse, nullptr, -1);
        m_cast.m_aslot.push_back(CCastList::SSlot{0x77, nullptr});
    }
    ~CastMembers() override
    {
        SetTrackedRef(reinterpret_cast<CBasic **>(&m_cast.m_aslot[0].plo), nullptr);
        m_cast.Despawn();
        m_cast.m_pdata = nullptr;
        for (CProxySite *psite : {m_psiteGuard, m_psiteGuardAlt, m_psitePorter, m_psiteGhost, m_psiteHorse})
            CSo::ReleaseAllSpawned(psite);
        DestroyAll();
        CLimitUnspawnManager::FlushDeferred();
        g_worldmgr.ReleaseDestroyedObjects();
        FireDueWorldTimers(&g_worldmgr);
        for (SProxySiteData *pdata : m_apdataSite) {
            pdata->m_ppackOwner = nullptr;
            SLoData::Release(pdata);
        }
    }

    CProxySite *PSite(uint64_t hashEntry)
    {
        auto *pdata = static_cast<SProxySiteData *>(PvCreateClassInstance(kcidProxySiteData, nullptr));
        pdata->m_ppackOwner = m_ppack;
        pdata->m_hashEntry = int64_t(hashEntry);
        SLoData::AddRef(pdata);
        m_apdataSite.push_back(pdata);
        auto *psite = static_cast<CProxySite *>(PLoSpawnComplete(pdata, nullptr, nullptr, nullptr));
        m_aploTop.push_back(psite);
        return psite;
    }
    static SCastMemberEntry Entry(const char *psz, uint64_t keySlot)
    {
        SCastMemberEntry entry = {};
        entry.idName = Id(psz);
        entry.idText = 1;
        entry.keySharedSlot = keySlot;
        return entry;
    }
    void AddRecord(int i, CLo *ploTemplate, CLo *ploAlt, int islot)
    {
        auto *prec = new CCastList::SMemberRecord{&m_aentry[i], nullptr, nullptr, islot};
        SetTrackedRef(reinterpret_cast<CBasic **>(&prec->ploTemplate), ploTemplate);
        SetTrackedRef(reinterpret_cast<CBasic **>(&prec->ploTemplateAlt), ploAlt);
        m_cast.m_aprec.push_back(prec);
        m_cast.m_mpidirec[m_aentry[i].idName] = i;
    }
    static void Drop(CRosterRole *prole)
    {
        CBasic *pbasic = prole;
        DropObjectRef(&pbasic);
    }

    // Declared first, so that the entries leave the pack set before the pack goes.
    struct SPackRef
    {
        ~SPackRef()
        {
            CBasic *pbasic = ppack;
            DropObjectRef(&pbasic);
        }
        CPack *ppack = new CPack("cast/pack", 0x5174, 9);
    } m_packref;
    CPack *m_ppack = m_packref.ppack;
    SEntry m_entryStep{"cast/step", m_ppack, kcidStepData};
    SEntry m_entryHorse{"cast/horse", m_ppack, kcidHorseData};
    std::vector<SProxySiteData *> m_apdataSite;
    CProxySite *m_psiteGuard = nullptr;
    CProxySite *m_psiteGuardAlt = nullptr;
    CProxySite *m_psitePorter = nullptr;
    CProxySite *m_psiteGhost = nullptr;
    CProxySite *m_psiteHorse = nullptr;
    SCastMemberEntry m_aentry[4];
    SCastListData m_data;
    CCastList m_cast;
};

TEST_F(CastMembers, AMemberIsLoadedOnlyWhileEachOfItsTemplatesHasAReadyEntry)
{
    EXPECT_TRUE(m_cast.FIsMemberLoaded(Id("guard")));
    EXPECT_FALSE(m_cast.FIsMemberLoaded(Id("ghost"))) << "no pack holds its entry";
    EXPECT_FALSE(m_cast.FIsMemberLoaded(Id("nobody")));
    // The alternate template must be ready too.
    m_apdataSite[1]->m_hashEntry = int64_t(Id("cast/nowhere"));
    EXPECT_FALSE(m_cast.FIsMemberLoaded(Id("guard")));
    m_apdataSite[1]->m_hashEntry = int64_t(m_entryStep.hash);
    m_ppack->m_statePublic = 5;
    EXPECT_FALSE(m_cast.FIsMemberLoaded(Id("guard"))) << "the pack is not spawned yet";
    m_ppack->m_statePublic = 6;
}

TEST_F(CastMembers, AHiddenMemberExistsOutsideTheWorld)
{
    CLo *plo = m_cast.PSpawnMemberHidden(Id("guard"));
    ASSERT_NE(plo, nullptr);
    EXPECT_TRUE(FClassIdIsA(plo->ClassId(), kcidStep));
    EXPECT_FALSE(plo->FAdded());
    EXPECT_EQ(m_cast.PSpawnMemberHidden(Id("nobody")), nullptr);
    EXPECT_EQ(m_cast.PSpawnMemberHidden(Id("ghost")), nullptr) << "its template spawns nothing";
}

TEST_F(CastMembers, ASpawnedCharacterGetsTheRoleOfTheMemberWhoseTemplateMadeIt)
{
    CLo *ploAlt = PObjectOfClassOrSub(m_psiteGuardAlt, kcidStep, 1);
    CLo *ploPorter = PObjectOfClassOrSub(m_psitePorter, kcidStep, 1);
    ASSERT_TRUE(ploAlt && ploPorter);

    CRosterRole *prole = m_cast.PRoleForStep(ploAlt);
    ASSERT_NE(prole, nullptr);
    EXPECT_EQ(prole->m_idRoleName, Id("guard"));
    int8_t bMark = -1;
    ASSERT_TRUE(prole->FGetSlot(&bMark));
    EXPECT_EQ(bMark, 1) << "made by the alternate template";
    // A member of a shared slot is reached through its slot, not its template.
    EXPECT_EQ(m_cast.PRoleForStep(ploPorter), nullptr);
    EXPECT_EQ(m_cast.PRoleForStep(m_psiteGuard), nullptr) << "a site belongs to no group";

    // The role respawns its member from the template it recorded (a site holds one instance).
    CSo::ReleaseAllSpawned(m_psiteGuardAlt);
    CLo *ploRespawn = m_cast.PSpawnMemberForRole(prole, 0, 0);
    ASSERT_NE(ploRespawn, nullptr);
    EXPECT_EQ(static_cast<CStep *>(ploRespawn)->PRosterEntry(), prole);
    EXPECT_NE(m_psiteGuardAlt->m_chainSet.m_psetFirst, nullptr);
    EXPECT_EQ(m_psiteGuard->m_chainSet.m_psetFirst, nullptr);
    static_cast<CStep *>(ploRespawn)->RosterEntrySet(nullptr);
    Drop(prole);
}

TEST_F(CastMembers, ASharedSlotsMemberKeepsTheRoleItsCharacterPlays)
{
    const CCastList::SMemberRecord *prec = m_cast.PFindRecord(Id("porter"));
    ASSERT_NE(prec, nullptr);
    CRosterRole *proleNew = m_cast.PRoleForRecord(prec);
    EXPECT_EQ(proleNew->m_idRoleName, Id("porter"));

    CLo *plo = m_cast.PSpawnMemberForRole(proleNew, 0, 0);
    ASSERT_NE(plo, nullptr);
    EXPECT_EQ(m_cast.PFindMember(Id("porter")), plo);
    CRosterRole *proleAgain = m_cast.PRoleForRecord(prec);
    EXPECT_EQ(proleAgain, proleNew) << "the slot's character already plays it";
    Drop(proleAgain);
    static_cast<CStep *>(plo)->RosterEntrySet(nullptr);
    Drop(proleNew);
}

TEST_F(CastMembers, ACharacterCallsTheHorseItNamesElseThePlainOne)
{
    CStep rider;
    rider.m_idHorsePreferred = Id("horse_grey");
    CLo *ploHorse = m_cast.PEnsureHorseForStep(&rider, 0);
    ASSERT_NE(ploHorse, nullptr);
    EXPECT_EQ(ploHorse->ClassId(), kcidHorse);
    EXPECT_TRUE(ploHorse->FAdded());
    EXPECT_EQ(rider.PMountManager()->PMount(), ploHorse);
    rider.PMountManager()->Reset(3);

    // "none" calls the plain horse, which this cast does not have.
    CStep riderNone;
    riderNone.m_idHorsePreferred = Id("none");
    EXPECT_EQ(m_cast.PEnsureHorseForStep(&riderNone, 0), nullptr);
}

} // namespace
