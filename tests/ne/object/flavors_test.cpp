#include "ne/character/step.h"
#include "ne/character/stepdata.h"
#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/object/flavordata.h"
#include "ne/object/so.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/globset.h"
#include "ne/script/spliceenv.h"
#include "ne/world/objectdirectory.h"
#include "tests/support/loadhook.h"
#include "tests/support/symbolprops.h"
#include "tests/support/worldobjects.h"

#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Flavor definitions in the definition table of the objects the fixture spawns; every flavor
// applies to solid objects and sets model parameter kind 9 to its own index, so the order in
// which flavors are applied shows in the value.
struct SFlavorFixture : SWorldObjectsFixture
{
    SFlavorFixture()
    {
        m_globsetdef.m_aparamdef = m_aparamdef;
        m_globsetdef.m_cparamdef = 3;
        m_gdkSaved = g_gamestate.m_dataLive.m_gdk;
    }
    ~SFlavorFixture() override
    {
        g_gamestate.m_dataLive.m_gdk = m_gdkSaved;
        while (FSeededRandomOpen())
            EndSeededRandom();
    }

    SFlavorData &Flavor(const char *pszName, uint64_t hashFamily = 0)
    {
        SFlavorData &flavor = m_aflavor.emplace_back();
        flavor.m_cid = kcidFlavorData;
        flavor.m_nameid = uint64_t(HashName(pszName));
        if (hashFamily)
            flavor.m_hashFamily = hashFamily;
        flavor.m_cidFilter = kcidSo;
        flavor.m_aqwModelParam[0] = int64_t(m_aflavor.size());
        return flavor;
    }

    // A solid object whose definition table holds every flavor made so far.
    CSo *PSo()
    {
        m_apslot.clear();
        m_aentry.clear();
        for (SFlavorData &flavor : m_aflavor)
            m_apslot.push_back(&flavor);
        for (size_t i = 0; i < m_aflavor.size(); ++i)
            m_aentry.push_back({int64_t(m_aflavor[i].m_nameid), &m_apslot[i]});
        std::sort(
            m_aentry.begin(), m_aentry.end(),
            [](const SObjectDirectoryEntry &a, const SObjectDirectoryEntry &b) { return a.hash < b.hash; });
        m_dir.m_aentry = m_aentry.data();
        m_dir.m_c = int32_t(m_aentry.size());
        auto *pdata = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
        pdata->m_pdirDefinitions = &m_dir;
        pdata->m_pglobsetdef = &m_globsetdef;
        CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
        m_aploTop.push_back(plo);
        return static_cast<CSo *>(plo);
    }

    static int64_t ParamOf(const CSo *pso, int iParam)
    {
        int64_t value;
        std::memcpy(&value, pso->m_pModelInstance->m_aparam[size_t(iParam)].abValue, sizeof(value));
        return value;
    }

    static std::vector<uint64_t> AppliedIds(const CSo *pso)
    {
        std::vector<uint64_t> aid;
        if (pso->m_pFlavors) {
            for (const SFlavorData *pflavor : *pso->m_pFlavors)
                aid.push_back(pflavor->m_nameid);
        }
        return aid;
    }

    std::deque<SFlavorData> m_aflavor;
    std::vector<SLoadable *> m_apslot;
    std::vector<SObjectDirectoryEntry> m_aentry;
    CObjectDirectory m_dir;
    // Two whole-model parameters of kind 9 and one of part 2.
    SModelParamDef m_aparamdef[3] = {{1, -1, 9}, {2, -1, 9}, {3, 2, 9}};
    SGlobSetDef m_globsetdef;
    int32_t m_gdkSaved = 0;
};

uint64_t Id(const char *pszName)
{
    return uint64_t(HashName(pszName));
}

TEST_F(SFlavorFixture, ChoicesAreMetDepthFirstRecordedInReverseAndAppliedOnce)
{
    // root -> slot 1: child_a; slot 2: child_b -> slot: leaf.
    const uint64_t aidRoot[2] = {Id("child_a"), Id("child_b")};
    const uint64_t aidB[1] = {Id("leaf")};
    SFlavorSlot aslotRoot[2] = {{1.0f, 1, 0, 0}, {1.0f, 1, 0, 0}};
    SFlavorSlot aslotB[1] = {{1.0f, 1, 0, 0}};
    SFlavorData &root = Flavor("root");
    root.m_aslot = aslotRoot;
    root.m_cslot = 2;
    root.m_aidOption = aidRoot;
    root.m_cidOption = 2;
    Flavor("child_a");
    SFlavorData &childB = Flavor("child_b");
    childB.m_aslot = aslotB;
    childB.m_cslot = 1;
    childB.m_aidOption = aidB;
    childB.m_cidOption = 1;
    Flavor("leaf");
    CSo *pso = PSo();

    pso->SetFlavor(Id("root"));
    // Met: root, child_b (the last pushed pops first), leaf, child_a.
    EXPECT_EQ(AppliedIds(pso), (std::vector<uint64_t>{Id("child_a"), Id("leaf"), Id("child_b"), Id("root")}));
    EXPECT_EQ(ParamOf(pso, 0), 1) << "root, the last in the list, is applied last";
    EXPECT_EQ(pso->LastFlavorId(), int64_t(Id("root")));
    EXPECT_TRUE(pso->FHasFlavorAncestor(Id("leaf")));
    EXPECT_FALSE(pso->FHasFlavorAncestor(Id("nothing")));

    pso->SetFlavor(Id("leaf"));
    EXPECT_EQ(pso->m_pFlavors->size(), 4u) << "a second request does nothing";
}

TEST_F(SFlavorFixture, NothingIsAppliedForAnAbstractFlavorAloneOrTheNilId)
{
    Flavor("abstract").m_fAbstract = 1;
    Flavor("plain");
    CSo *pso = PSo();
    pso->SetFlavor(Id("abstract"));
    pso->SetFlavor(~0ull);
    EXPECT_EQ(pso->LastFlavorId(), -1);
    EXPECT_EQ(pso->LastFlavorFamily(), -1);
    // Not the first of several: an abstract flavor is applied.
    const uint64_t aid[2] = {Id("plain"), Id("abstract")};
    pso->ApplyFlavors(2, aid, nullptr, 0);
    EXPECT_EQ(AppliedIds(pso), (std::vector<uint64_t>{Id("plain"), Id("abstract")}));
}

struct SSlotCase
{
    const char *pszCase;
    int8_t mode;
    int32_t gdk;
    const char *pszConstraint; // null: none
    int iExpected;             // index of the option chosen
};

// How a slot chooses: by difficulty, in sequence, and the constraint ids over both.
TEST_F(SFlavorFixture, SlotChoosesByModeAndConstraint)
{
    const SSlotCase acase[] = {
        {"difficulty 3 of two options", 4, 3, nullptr, 1},
        {"difficulty 0", 4, 0, nullptr, 0},
        {"sequence advances from its counter", 2, 0, nullptr, 0},
        {"constraint wins", 4, 3, "opt0", 0},
        {"constraint matching no option leaves the choice", 4, 1, "unrelated", 1},
    };
    for (const SSlotCase &sc : acase) {
        SCOPED_TRACE(sc.pszCase);
        m_aflavor.clear();
        const uint64_t aid[2] = {Id("opt0"), Id("opt1")};
        SFlavorSlot slot = {1.0f, 2, sc.mode, 1};
        SFlavorData &root = Flavor("root");
        root.m_aslot = &slot;
        root.m_cslot = 1;
        root.m_aidOption = aid;
        root.m_cidOption = 2;
        Flavor("opt0");
        Flavor("opt1");
        g_gamestate.m_dataLive.m_gdk = sc.gdk;
        CSo *pso = PSo();
        const uint64_t aidConstraint[2] = {Id("other"), sc.pszConstraint ? Id(sc.pszConstraint) : 0};
        const uint64_t idRoot = Id("root");
        pso->ApplyFlavors(1, &idRoot, sc.pszConstraint ? aidConstraint : nullptr, sc.pszConstraint ? 2 : 0);
        ASSERT_EQ(pso->m_pFlavors->size(), 2u);
        EXPECT_EQ((*pso->m_pFlavors)[0]->m_nameid, aid[sc.iExpected]);
    }
}

// Inside a seeded scope the same seed gives the same choices, and sequential slots and groups
// draw instead of advancing their counters.
TEST_F(SFlavorFixture, SeededScopeRepeatsChoicesWithoutTouchingCounters)
{
    std::vector<uint64_t> aid;
    for (int i = 0; i < 16; ++i) {
        aid.push_back(Id(("opt" + std::to_string(i)).c_str()));
        Flavor(("opt" + std::to_string(i)).c_str());
    }
    SFlavorSlot aslot[2] = {{1.0f, 8, 2, 5}, {1.0f, 8, 3, 6}};
    SFlavorData &root = Flavor("root");
    root.m_aslot = aslot;
    root.m_cslot = 2;
    root.m_aidOption = aid.data();
    root.m_cidOption = 16;
    const uint8_t abPattern[2] = {0, 0};
    const SFlavorPattern pattern = {abPattern, 2, 1.0f};
    SFlavorOptionGroup group = {aid.data() + 8, 8, 3, {}};
    SFlavorPatternTable table = {{&pattern, 1}, &group, 1};
    root.m_apattern = &table;
    root.m_cpattern = 1;

    std::vector<uint64_t> aaid[2];
    for (std::vector<uint64_t> &aidApplied : aaid) {
        CSo *pso = PSo();
        BeginSeededRandom(1234);
        pso->SetFlavor(Id("root"));
        EndSeededRandom();
        aidApplied = AppliedIds(pso);
    }
    EXPECT_EQ(aaid[0], aaid[1]);
    EXPECT_GE(aaid[0].size(), 2u);
    EXPECT_EQ(aslot[0].m_bCounter, 5);
    EXPECT_EQ(aslot[1].m_bCounter, 6);
    EXPECT_EQ(group.m_counter, 3);
    EXPECT_FALSE(FSeededRandomOpen());

    // Outside the scope the group walks on from its counter: 12, then 13, which pops first.
    CSo *pso = PSo();
    aslot[0].m_probability = aslot[1].m_probability = -1.0f; // never taken
    pso->SetFlavor(Id("root"));
    EXPECT_EQ(group.m_counter, 5);
    EXPECT_EQ(AppliedIds(pso), (std::vector<uint64_t>{aid[12], aid[13], Id("root")}));
}

TEST_F(SFlavorFixture, FamilyPicksSkipAbstractFlavorsAndAnyMatchesAll)
{
    const uint64_t hashTrees = Id("trees");
    Flavor("oak", hashTrees);
    Flavor("ash", hashTrees).m_fAbstract = 1;
    Flavor("rock", Id("rocks"));
    CSo *pso = PSo();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(pso->PickFlavorOfFamily(hashTrees), Id("oak"));
        const uint64_t id = pso->PickFlavorOfFamily(Id("Any"));
        EXPECT_TRUE(id == Id("oak") || id == Id("rock"));
    }
    EXPECT_EQ(pso->PickFlavorOfFamily(Id("clouds")), ~0ull);
    pso->SetFlavorFamily(hashTrees);
    EXPECT_EQ(pso->LastFlavorFamily(), int64_t(hashTrees));

    // "Random" stands for a flavor of the family "default".
    m_aflavor.clear();
    Flavor("plain");
    CSo *psoRandom = PSo();
    psoRandom->SetFlavor(Id("Random"));
    EXPECT_EQ(psoRandom->LastFlavorId(), int64_t(Id("plain")));
}

// A flavor whose choice leads back to itself ends its walk instead of hanging.
TEST_F(SFlavorFixture, FlavorChoosingItselfStops)
{
    const uint64_t aid[1] = {Id("loop")};
    SFlavorSlot slot = {1.0f, 1, 0, 0};
    SFlavorData &loop = Flavor("loop");
    loop.m_aslot = &slot;
    loop.m_cslot = 1;
    loop.m_aidOption = aid;
    loop.m_cidOption = 1;
    CSo *pso = PSo();
    pso->SetFlavor(Id("loop"));
    EXPECT_EQ(AppliedIds(pso), (std::vector<uint64_t>{Id("loop")}));
}

// A flavor applies to its filter class and the classes below it, and to no other.
TEST_F(SFlavorFixture, ApplyFollowsTheClassFilterAndTheParameterOverrides)
{
    SFlavorData &flavor = Flavor("f");
    flavor.m_aqwModelParam[0] = 77;
    CSo *pso = PSo();
    const int64_t nPart = 5;
    ASSERT_TRUE(pso->SetModelParam(2, 9, &nPart));
    ASSERT_FALSE(pso->SetModelParam(7, 9, &nPart)) << "no parameter of that part";
    pso->m_pModelInstance->m_grfParams = 0;

    flavor.m_cidFilter = kcidStep;
    flavor.Apply(pso);
    EXPECT_EQ(ParamOf(pso, 0), 0) << "a character's flavor leaves a plain solid object alone";
    flavor.m_cidFilter = -1;
    flavor.Apply(pso);
    EXPECT_EQ(ParamOf(pso, 0), 0) << "a flavor without a filter applies to nothing";
    flavor.m_cidFilter = kcidXo;
    flavor.Apply(pso);
    EXPECT_EQ(ParamOf(pso, 0), 77);
    EXPECT_EQ(ParamOf(pso, 1), 77);
    EXPECT_EQ(ParamOf(pso, 2), 5) << "the overridden part parameter keeps its value";
    EXPECT_TRUE(pso->m_pModelInstance->m_grfParams & kfGlobSetParamsChanged);
}

// Shader parameters by name become overridden; a nameless entry fills the rest. Material values
// go to the parts of the matching shader group that carry material parameters.
TEST_F(SFlavorFixture, ShaderAndMaterialParameterLists)
{
    m_aparamdef[0] = {0x51, -1, 0};
    m_aparamdef[1] = {0x52, -1, 0};
    CSo *pso = PSo();
    SParamListEntry aentry[2] = {{0x51, {1}, 0}, {~0ull, {2}, 0}};
    pso->ApplyShaderParams(aentry, 2);
    EXPECT_EQ(pso->m_pModelInstance->m_aparam[0].abValue[0], 1);
    EXPECT_TRUE(pso->m_pModelInstance->m_aparam[0].fOverridden);
    EXPECT_EQ(pso->m_pModelInstance->m_aparam[1].abValue[0], 2);
    EXPECT_EQ(pso->m_pModelInstance->m_aparam[2].abValue[0], 0) << "kind 9 is not a shader value";

    SGlobSetPart apart[3];
    apart[0].hashShaderGroup = apart[1].hashShaderGroup = 0xA;
    apart[0].grf = kfGlobSetPartMaterialParams;
    apart[2].hashShaderGroup = 0xB;
    apart[2].grf = kfGlobSetPartMaterialParams;
    SGlobSetModel model = {};
    model.apart = apart;
    model.cPart = 3;
    pso->m_pModelInstance->m_pmodel = &model;
    const SParamListEntry entry = {0xA, {9}, 0};
    pso->ApplyMaterialParams(&entry, 1);
    const std::vector<SGlobMaterialParams> &amat = pso->m_pModelInstance->m_amatparam;
    ASSERT_EQ(amat.size(), 3u);
    EXPECT_EQ(amat[0].abValue[0], 9);
    EXPECT_TRUE(amat[0].fOverridden);
    EXPECT_FALSE(amat[1].fOverridden) << "its mesh carries no material parameters";
    EXPECT_FALSE(amat[2].fOverridden) << "another shader group";
    pso->m_pModelInstance->m_pmodel = nullptr;
}

// Each load draws the choices of the random slots and of every group from the global generator.
TEST_F(SFlavorFixture, LoadingRerollsRandomSlotsAndGroups)
{
    SFlavorSlot aslot[4] = {{1.0f, 3, 2, 200}, {1.0f, 5, 3, 200}, {1.0f, 7, 0, 200}, {1.0f, 0, 2, 200}};
    SFlavorOptionGroup agroup[2] = {{nullptr, 300, 1000, {}}, {nullptr, 0, 1000, {}}};
    SFlavorPatternTable table = {{nullptr, 0}, agroup, 2};
    SFlavorData &flavor = Flavor("f");
    flavor.m_aslot = aslot;
    flavor.m_cslot = 4;
    flavor.m_apattern = &table;
    flavor.m_cpattern = 1;
    CIsaac isaac = IsaacGlobal();
    RunHook(&flavor, kslotActivate);
    EXPECT_EQ(aslot[0].m_bCounter, isaac.NextU32() % 3);
    EXPECT_EQ(aslot[1].m_bCounter, isaac.NextU32() % 5);
    EXPECT_EQ(aslot[2].m_bCounter, 200) << "a slot of another mode keeps its counter";
    EXPECT_EQ(aslot[3].m_bCounter, 200) << "a slot without options draws nothing";
    EXPECT_EQ(agroup[0].m_counter, int32_t(uint8_t(isaac.NextU32() % 300)));
    EXPECT_EQ(agroup[1].m_counter, 1000);
}

CBasic *s_pobjDispatched = nullptr;
std::vector<int32_t> s_aevid;

void RecordFlavorCallback(CBasic *pobj, int32_t evid, int, const void *const *, void *)
{
    s_aevid.push_back(pobj == s_pobjDispatched ? evid : -1);
}

// A character takes the flavor's non-zero overrides; the flavor's script function is called
// with the object.
TEST_F(SFlavorFixture, CharacterTakesNonZeroOverridesAndTheScriptFunctionRuns)
{
    SFlavorData &flavor = Flavor("f");
    flavor.m_cidFilter = kcidSo;
    flavor.m_anCharacter[1] = 42;
    const SFlavorScript script = {[](CBasic *pobj) { s_pobjDispatched = pobj; }, nullptr};
    flavor.m_pscript = &script;
    auto *pstep = static_cast<CStep *>(PSpawn(kcidStepData, 1));
    ASSERT_TRUE(FClassIdIsA(pstep->ClassId(), kcidStep));
    pstep->m_anFlavorValue[0] = 7;
    flavor.Apply(pstep);
    EXPECT_EQ(pstep->m_anFlavorValue[0], 7);
    EXPECT_EQ(pstep->m_anFlavorValue[1], 42);
    EXPECT_EQ(s_pobjDispatched, pstep);

    // A script class: "__OnFlavor" runs on a temporary environment that goes with the call.
    const SpliceClass classFlavor = {nullptr, 0, &RecordFlavorCallback, nullptr, 0};
    const SFlavorScript scriptClass = {nullptr, &classFlavor};
    flavor.m_pscript = &scriptClass;
    const int cEnv = CSpliceEnvLive();
    flavor.Apply(pstep);
    EXPECT_EQ(s_aevid, std::vector<int32_t>{1});
    SpliceCollect();
    EXPECT_EQ(CSpliceEnvLive(), cEnv);
}

// Scripts reach the flavors through the object's properties and methods.
TEST_F(SFlavorFixture, ScriptMembersReadWriteAndCallFlavors)
{
    Flavor("f", Id("fam"));
    Flavor("g", Id("fam"));
    CSo *pso = PSo();
    EXPECT_EQ(ReadProp<int64_t>(kcidSo, pso, "FLAVOR"), -1);
    EXPECT_EQ(ReadProp<CSpliceList *>(kcidSo, pso, "APPLIED_FLAVORS"), nullptr);
    ASSERT_TRUE(FWriteProp(kcidSo, pso, "FLAVOR", Id("f")));
    EXPECT_EQ(ReadProp<uint64_t>(kcidSo, pso, "FLAVOR"), Id("f"));
    EXPECT_EQ(ReadProp<uint64_t>(kcidSo, pso, "FLAVOR_FAMILY"), Id("fam"));
    CSpliceList *plist = ReadProp<CSpliceList *>(kcidSo, pso, "APPLIED_FLAVORS");
    ASSERT_NE(plist, nullptr);
    plist->Retain();
    ASSERT_EQ(plist->count, 1);
    EXPECT_EQ(*static_cast<const uint64_t *>(plist->PvAt(0)), Id("f"));
    plist->Release();

    const SBuiltinSymbol *psym = PPropSym(kcidSo, "HAS_FLAVOR_ANCESTOR");
    ASSERT_TRUE(psym && psym->m_pfnNative);
    for (const char *psz : {"f", "g"}) {
        alignas(16) uint8_t abBlock[64] = {};
        const uint64_t id = Id(psz);
        std::memcpy(abBlock + 8, &id, sizeof(id));
        psym->m_pfnNative(pso, abBlock, 1);
        EXPECT_EQ(abBlock[0], psz[0] == 'f');
    }

    // By difficulty: the entry of the current one, applied alone.
    g_gamestate.m_dataLive.m_gdk = 2;
    CSo *psoHard = PSo();
    psym = PPropSym(kcidSo, "FLAVOR_BY_DIFFICULTY");
    ASSERT_TRUE(psym && psym->m_pfnNative);
    alignas(16) uint64_t aid[8] = {Id("f"), Id("f"), Id("g"), Id("f")};
    psym->m_pfnNative(psoHard, aid, 0xF);
    EXPECT_EQ(psoHard->LastFlavorId(), int64_t(Id("g")));
}

TEST(FlavorPick, FirstPatternWhoseThresholdIsNotBelow)
{
    const SFlavorPattern apattern[3] = {{nullptr, 0, 0.25f}, {nullptr, 0, 0.5f}, {nullptr, 0, 0.75f}};
    const SFlavorPick pick = {apattern, 3};
    EXPECT_EQ(pick.PFind(0.0f), &apattern[0]);
    EXPECT_EQ(pick.PFind(0.25f), &apattern[0]);
    EXPECT_EQ(pick.PFind(0.3f), &apattern[1]);
    EXPECT_EQ(pick.PFind(0.9f), nullptr);
}

} // namespace
