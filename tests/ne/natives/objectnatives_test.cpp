#include "ne/aicombat/attractheroparams.h"
#include "ne/character/hero.h"
#include "ne/cine/gamemod.h"
#include "ne/coop/clientvarsnapshot.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapauthority.h"
#include "ne/coop/snapobject.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/natives/nativeblock.h"
#include "ne/object/dict.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/object/objectmod.h"
#include "ne/object/so.h"
#include "ne/object/triggerable.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/render/graphicssettings.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalargsthunk.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicelist.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "ne/world/instigatorsequence.h"
#include "ne/world/roster.h"
#include "ne/world/worldmgr.h"
#include "tests/ne/natives/nativeharness.h"
#include "tests/support/symbolprops.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int32_t kcidLo = 2;
constexpr int32_t kcidDict = 520;
constexpr int32_t kcidGameMod = 629;
constexpr uint64_t kNil = ~uint64_t(0);

// The script callbacks the objects ran: "OnNetMessage" values and variable changes.
std::vector<uint64_t> g_aNetMessage;
int g_cVarChanged = 0;

void RecordCallback(CBasic *, int32_t evid, int, const void *const *apvArg, void *)
{
    if (evid == EVID_OnNetMessage)
        g_aNetMessage.push_back(*static_cast<const uint64_t *>(apvArg[0]));
    else if (evid == EVID_OnObjectVarChanged)
        ++g_cVarChanged;
}

constexpr uint64_t kKeyTarget = 1001;
constexpr uint64_t kKeyScore = 1002;
constexpr uint64_t kKeyClient = 1003;
const int32_t s_nScoreDefault = 7;
const SPropertyDesc s_adesc[] = {
    {kKeyTarget, kSpliceTypeObjectBit | kcidSo, kPropkObjectVar, 0, nullptr},
    {kKeyScore, kSpliceTypeInt, kPropkPersistedVar, 0, &s_nScoreDefault},
    {kKeyClient, kSpliceTypeInt, kPropkClientVar, 0, nullptr},
};
const uint64_t s_amember[] = {uint64_t(HashName("OnObjectVarChanged")), uint64_t(HashName("OnNetMessage")),
                              uint64_t(HashName("PublicThing"))};
const SpliceClass s_class = {s_amember, 3, &RecordCallback, s_adesc, 3};

CVariant VarInt(int32_t n)
{
    CVariant var;
    var.AssignInt(n);
    return var;
}

// World objects of a script class with variables.
struct SObjectNativesFixture : SScriptedObjectsFixture
{
    SObjectNativesFixture()
    {
        g_aNetMessage.clear();
        g_cVarChanged = 0;
    }
    ~SObjectNativesFixture() override { g_graphicssettings.m_platformTier = 0; }

    CLo *PSpawn(int32_t cidData, uint64_t nameid, CLo *ploParent = nullptr,
                const SpliceClass *pclass = &s_class)
    {
        return PSpawnScripted(cidData, nameid, ploParent, pclass);
    }
};

// A counted object held by the test for its lifetime.
template <class T> struct SHeld
{
    explicit SHeld(T *pt) { TakeObjectRef(reinterpret_cast<CBasic **>(&p), pt); }
    ~SHeld() { DropObjectRef(reinterpret_cast<CBasic **>(&p)); }
    T *p = nullptr;
};

// Reads a built-in property of the object the way linked code does: by getter, or in place.
template <class T> T ReadProperty(int32_t cid, const char *pszName, CBasic *pbasic)
{
    return ReadProp<T>(cid, pbasic, pszName);
}

template <class T> void WriteProperty(int32_t cid, const char *pszName, CBasic *pbasic, T value)
{
    const SBuiltinSymbol *psym = PBuiltinSymbolFind(cid, uint64_t(HashName(pszName)), kgrfScopeLink);
    ASSERT_NE(psym, nullptr) << pszName;
    EXPECT_TRUE(FRunSymbolWrite(BindSymbolAccess(psym, symacckWrite, psym->m_splicetype), pbasic, &value))
        << pszName;
}

// The elements of a list property read fresh; the list is released as its reader would.
std::vector<uint64_t> ReadOidList(int32_t cid, const char *pszName, CBasic *pbasic)
{
    CSpliceList *plist = ReadProperty<CSpliceList *>(cid, pszName, pbasic);
    std::vector<uint64_t> aid;
    EXPECT_NE(plist, nullptr) << pszName;
    if (!plist)
        return aid;
    ScriptValue::Retain(&plist, kVarkList);
    for (int i = 0; i < int(plist->count); ++i)
        aid.push_back(*static_cast<const uint64_t *>(plist->PvAt(i)));
    ScriptValue::Release(&plist, kVarkList);
    return aid;
}

} // namespace

// CBasic

TEST(ObjectNatives, IsDerivedFromAnswersTheSameDirectlyAndMarshalled)
{
    SHeld<CDict> dict(PDictNew(MEMK_Splice));
    struct SCase
    {
        int32_t cid;
        bool fExpected;
    };
    for (const SCase &c : {SCase{kcidBasic, true}, SCase{kcidDict, true}, SCase{kcidLo, false}}) {
        CNativeHarness harness(kcidBasic, "IS_DERIVED_FROM");
        harness.Arg(0, c.cid);
        harness.CallDirect(dict.p);
        EXPECT_EQ(harness.Result<bool>(), c.fExpected) << c.cid;
        // An extra leading argument moves foo: the call goes through a record.
        bool f = !c.fExpected, fMarshalled = false;
        ASSERT_TRUE(harness.FCallCompiled(
            dict.p,
            {CompiledArg("extra", kSpliceTypeInt, int32_t(9)), CompiledArg("foo", kSpliceTypeCid, c.cid)},
            kSpliceTypeBool, &f, 1, &fMarshalled));
        EXPECT_TRUE(fMarshalled);
        EXPECT_EQ(f, c.fExpected) << c.cid;
    }
    // foo is required: left out of a marshalled call, it aborts the thread instead of reaching the
    // native as zero (the root class, which everything derives from).
    CNativeHarness harness(kcidBasic, "IS_DERIVED_FROM");
    bool f = false;
    EXPECT_FALSE(harness.FCallCompiled(dict.p, {CompiledArg("extra", kSpliceTypeInt, int32_t(9))},
                                       kSpliceTypeBool, &f, 1));
    EXPECT_FALSE(f);
}

// CLo: life cycle

TEST_F(SObjectNativesFixture, AddUnderARemovedParentClearsOnlyTheObjectsOwnBit)
{
    CLo *ploParent = PSpawn(kcidSoData, 1); // only solid objects carry children
    CLo *plo = PSpawn(kcidLoData, 2, ploParent);
    plo->SetRemoved(true);
    ploParent->SetRemoved(true);
    CNativeHarness harness(kcidLo, "ADD");
    harness.CallDirect(plo);
    EXPECT_FALSE(plo->FRemoved());
    EXPECT_FALSE(plo->FAdded());
    harness.CallDirect(ploParent);
    EXPECT_TRUE(plo->FAdded());
}

TEST_F(SObjectNativesFixture, AddIfPlatformPicksTheBitOfTheTierAndPcAloneStaysRemovedEverywhere)
{
    struct SCase
    {
        int32_t grf;
        int32_t tier;
        bool fRemoved;
    };
    const SCase acase[] = {{1, 0, false}, {1, 1, false}, {1, 2, true},  {2, 1, true},
                           {2, 2, false}, {2, 3, false}, {3, 0, false}, {3, 3, false},
                           {4, 0, true},  {4, 1, true},  {4, 2, true},  {4, 3, true}};
    uint64_t nameid = 10;
    for (const SCase &c : acase) {
        g_graphicssettings.m_platformTier = c.tier;
        CLo *plo = PSpawn(kcidLoData, ++nameid);
        CNativeHarness harness(kcidLo, "ADD_IF_PLATFORM");
        harness.Arg(0, c.grf);
        harness.CallDirect(plo);
        EXPECT_EQ(plo->FRemoved(), c.fRemoved) << c.grf << " at tier " << c.tier;
        // Kept removed: a later ADD does not bring it back.
        CNativeHarness(kcidLo, "ADD").CallDirect(plo);
        EXPECT_EQ(plo->FRemoved(), c.fRemoved) << c.grf << " at tier " << c.tier;
    }
}

TEST_F(SObjectNativesFixture, WorldObjectResultReadsNullAfterUnspawnAndCountedOnesAreReleasedOnce)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    SHeld<CDict> dict(PDictNew(MEMK_Splice));
    CSignalArgs args;
    args.AppendObject(plo, kcidLo);
    args.AppendObject(dict.p, kcidDict);
    SHeld<CSignalArgsThunk> thunk(new CSignalArgsThunk(5, &args));

    CNativeHarness harness(kcidSignalArgsThunk, "GET_BASIC_ARG");
    harness.Arg(0, int32_t(1));
    harness.CallDirect(thunk.p);
    EXPECT_EQ(harness.Result<CBasic *>(), dict.p);
    const int32_t cRef = dict.p->refcount;
    harness.Arg(0, int32_t(0));
    harness.CallDirect(thunk.p); // over the dictionary: its slot count goes
    EXPECT_EQ(harness.Result<CBasic *>(), plo);
    EXPECT_EQ(dict.p->refcount, cRef - 1);

    CNativeHarness(kcidLo, "UNSPAWN").CallDirect(plo);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(harness.Result<CBasic *>(), nullptr);
    m_aplo.clear();
    args.Release();
}

TEST_F(SObjectNativesFixture, WorldObjectResultOnTheStackIsUnregisteredWhenThePopsLetItGo)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    CSignalArgs args;
    args.AppendObject(plo, kcidLo);
    SHeld<CSignalArgsThunk> thunk(new CSignalArgsThunk(5, &args));
    const int cEntry = plo->referrers.CEntry(); // the argument list's own hold
    CNativeHarness harness(kcidSignalArgsThunk, "GET_BASIC_ARG");
    for (bool fMarshal : {false, true}) {
        std::vector<CNativeHarness::SArg> aryarg = {CompiledArg("i", kSpliceTypeInt, int32_t(0))};
        if (fMarshal)
            aryarg.insert(aryarg.begin(), CompiledArg("extra", kSpliceTypeInt, int32_t(0)));
        CBasic *pbasic = nullptr;
        bool fMarshalled = !fMarshal;
        ASSERT_TRUE(harness.FCallCompiled(thunk.p, aryarg, kSpliceTypeObjectBit | kcidBasic, &pbasic, 8,
                                          &fMarshalled));
        EXPECT_EQ(fMarshalled, fMarshal);
        EXPECT_EQ(pbasic, plo);
        // The thread is gone with its stack: no slot of it may stay registered.
        EXPECT_EQ(plo->referrers.CEntry(), cEntry) << fMarshal;
    }
    args.Release();
}

TEST_F(SObjectNativesFixture, AncestorTestsFollowTheParentChain)
{
    CLo *ploRoot = PSpawn(kcidSoData, 1);
    CLo *ploChild = PSpawn(kcidLoData, 2, ploRoot);
    CLo *ploOther = PSpawn(kcidLoData, 3);
    struct SCase
    {
        CLo *plo;
        CLo *ploAncestor;
        bool f;
    };
    for (const char *pszName : {"HAS_ANCESTOR", "IS_DAMAGE_ANCESTOR"}) {
        for (const SCase &c : {SCase{ploChild, ploChild, true}, SCase{ploChild, ploRoot, true},
                               SCase{ploRoot, ploChild, false}, SCase{ploChild, ploOther, false},
                               SCase{ploChild, nullptr, false}}) {
            CNativeHarness harness(kcidLo, pszName);
            harness.Arg(0, c.ploAncestor);
            harness.CallDirect(c.plo);
            EXPECT_EQ(harness.Result<bool>(), c.f) << pszName;
        }
    }
}

TEST_F(SObjectNativesFixture, ParentAndPathPropertiesFollowTheAttachmentChain)
{
    CLo *ploRoot = PSpawn(kcidSoData, 11);
    CLo *ploMiddle = PSpawn(kcidSoData, 12, ploRoot);
    CLo *ploLeaf = PSpawn(kcidLoData, 13, ploMiddle);
    struct SCase
    {
        CLo *plo;
        CBasic *pParent;
        CBasic *pRoot;
    };
    for (const SCase &c : {SCase{ploRoot, nullptr, nullptr}, SCase{ploMiddle, ploRoot, ploRoot},
                           SCase{ploLeaf, ploMiddle, ploRoot}}) {
        EXPECT_EQ(ReadProperty<CBasic *>(kcidLo, "PARENT", c.plo), c.pParent);
        EXPECT_EQ(ReadProperty<CBasic *>(kcidLo, "PARENT_ROOT", c.plo), c.pRoot);
    }
    // The path names owners, not parents: an object spawned without an owner is its name alone.
    EXPECT_EQ(ReadOidList(kcidLo, "path", ploLeaf), std::vector<uint64_t>{ploLeaf->NameId()});

    // No task slot, or one the graph does not hold, is no task.
    ploLeaf->SetTaskSpan(-1, 5000);
    EXPECT_EQ(ReadProperty<CBasic *>(kcidLo, "FIRST_TASK", ploLeaf), nullptr);
    EXPECT_EQ(ReadProperty<CBasic *>(kcidLo, "LAST_TASK", ploLeaf), nullptr);

    // The wispen flag is no business of this layer: a write leaves it false.
    WriteProperty<bool>(kcidLo, "HAS_WISPEN", ploLeaf, true);
    EXPECT_FALSE(ReadProperty<bool>(kcidLo, "HAS_WISPEN", ploLeaf));
}

TEST_F(SObjectNativesFixture, SymbolAndVariableQueriesLookAtTheScriptClass)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    CLo *ploBare = PSpawn(kcidLoData, 2, nullptr, nullptr);
    struct SCase
    {
        const char *pszName;
        CLo *plo;
        uint64_t hash;
        bool f;
    };
    const SCase acase[] = {
        {"HAS_PUBLIC_SPLICE_SYMBOL", plo, uint64_t(HashName("PublicThing")), true},
        {"HAS_PUBLIC_SPLICE_SYMBOL", plo, uint64_t(HashName("Missing")), false},
        {"HAS_PUBLIC_SPLICE_SYMBOL", ploBare, uint64_t(HashName("PublicThing")), false},
        {"HAS_OBJECT_VAR", plo, kKeyScore, true},
        {"HAS_OBJECT_VAR", plo, kKeyClient, true}, // one native serves both kinds
        {"HAS_CLIENT_VAR", plo, kKeyTarget, true},
        {"HAS_CLIENT_VAR", plo, 999, false},
        {"HAS_OBJECT_VAR", ploBare, kKeyScore, false},
    };
    for (const SCase &c : acase) {
        CNativeHarness harness(kcidLo, c.pszName);
        harness.Arg(0, c.hash);
        harness.CallDirect(c.plo);
        EXPECT_EQ(harness.Result<bool>(), c.f) << c.pszName << " " << c.hash;
    }
    EXPECT_EQ(CNativeHarness(kcidLo, "HAS_OBJECT_VAR").PSym()->m_pfnNative,
              CNativeHarness(kcidLo, "HAS_CLIENT_VAR").PSym()->m_pfnNative);
}

// CLo: variables and authority

TEST_F(SObjectNativesFixture, SetObjectVarStoresTheSameDirectlyAndMarshalled)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    CNativeHarness harness(kcidLo, "SET_OBJECT_VAR");
    harness.Arg(0, kKeyScore);
    new (harness.PbBlock() + harness.Ib(1)) CVariant(VarInt(11));
    harness.CallDirect(plo);
    CVariant var;
    ASSERT_TRUE(plo->GetObjectVar(kKeyScore, &var));
    EXPECT_EQ(var.GetInt(), 11);
    const int cChanged = g_cVarChanged;

    // Arguments in the other order: marshalled, the same store.
    CVariant varNew = VarInt(12);
    bool fMarshalled = false;
    ASSERT_TRUE(harness.FCallCompiled(
        plo, {CompiledArg("var", kSpliceTypeVariant, varNew), CompiledArg("name", kSpliceTypeOid, kKeyScore)},
        kSpliceTypeVoid, nullptr, 0, &fMarshalled));
    EXPECT_TRUE(fMarshalled);
    plo->GetObjectVar(kKeyScore, &var);
    EXPECT_EQ(var.GetInt(), 12);
    EXPECT_EQ(g_cVarChanged, cChanged + 1);
    NativeBlock::Out<CVariant>(harness.PbBlock() + harness.Ib(1))->~CVariant();
}

TEST_F(SObjectNativesFixture, RefusedVariableChangesAbortTheCallingScript)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    CLo *ploSo = PSpawn(kcidSoData, 2, nullptr, nullptr);
    CVariant varSo;
    varSo.AssignObject(ploSo, kcidSo);
    CSnapObject snapobj;
    snapobj.m_idMachineOwner = uint8_t(PNetSession()->m_idMachineLocal + 1);
    struct SCase
    {
        const char *pszWhat;
        const char *pszNative;
        uint64_t key;
        CVariant var;
        bool fRemote;
        bool fRuns;
    };
    const SCase acase[] = {
        {"a replicated variable without authority", "SET_OBJECT_VAR", kKeyTarget, varSo, true, false},
        {"the same with authority", "SET_OBJECT_VAR", kKeyTarget, varSo, false, true},
        {"an unknown variable", "SET_OBJECT_VAR", 999, VarInt(1), false, false},
        {"a client variable", "SET_OBJECT_VAR", kKeyClient, VarInt(1), false, false},
        {"an int into an object variable", "SET_OBJECT_VAR", kKeyTarget, VarInt(1), false, false},
        {"an object variable as a client one", "SET_LOCAL_CLIENT_VAR", kKeyScore, VarInt(1), false, false},
        {"a client variable", "SET_LOCAL_CLIENT_VAR", kKeyClient, VarInt(3), false, true},
    };
    for (const SCase &c : acase) {
        plo->m_psnapobj = c.fRemote ? &snapobj : nullptr;
        plo->m_replicationMode = c.fRemote ? 1 : -1;
        CNativeHarness harness(kcidLo, c.pszNative);
        EXPECT_EQ(harness.FCallCompiled(plo,
                                        {CompiledArg("name", kSpliceTypeOid, c.key),
                                         CompiledArg("var", kSpliceTypeVariant, c.var)},
                                        kSpliceTypeVoid, nullptr, 0),
                  c.fRuns)
            << c.pszWhat;
    }
    plo->m_psnapobj = nullptr;
    plo->m_replicationMode = -1;
}

TEST_F(SObjectNativesFixture, ClientVariableOfAnUnknownMachineReadsEmpty)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    CSnapObject snapobj;
    plo->m_psnapobj = &snapobj;
    const int idRemote = PNetSession()->m_idMachineLocal + 1;
    PClientVarSnapshotEnsure(&snapobj, uint8_t(idRemote))->SetClientVar(plo, 1, VarInt(9));
    struct SCase
    {
        int idMachine;
        int32_t typeExpected;
        bool fRuns;
    };
    // Ids that would wrap onto the remote machine's byte name no store.
    for (const SCase &c :
         {SCase{idRemote, kSpliceTypeInt, true}, SCase{idRemote + 256, kSpliceTypeVoid, true},
          SCase{idRemote - 1024, kSpliceTypeVoid, true}}) {
        CNativeHarness harness(kcidLo, "GET_CLIENT_VAR");
        alignas(16) uint8_t abVar[16] = {};
        EXPECT_EQ(harness.FCallCompiled(plo,
                                        {CompiledArg("name", kSpliceTypeOid, kKeyClient),
                                         CompiledArg("clientid", kSpliceTypeInt, c.idMachine)},
                                        kSpliceTypeVariant, abVar, 16),
                  c.fRuns)
            << c.idMachine;
        const CVariant *pvar = reinterpret_cast<const CVariant *>(abVar);
        EXPECT_EQ(pvar->TypeCode(), c.typeExpected) << c.idMachine;
        if (c.typeExpected == kSpliceTypeInt) {
            EXPECT_EQ(pvar->GetInt(), 9);
        }
    }
    // Unknown name: an error, and the empty value.
    CNativeHarness harness(kcidLo, "GET_CLIENT_VAR");
    harness.Arg(0, uint64_t(999));
    harness.Arg(1, idRemote);
    harness.CallDirect(plo);
    EXPECT_EQ(harness.Result<CVariant>().TypeCode(), kSpliceTypeVoid);
    plo->m_psnapobj = nullptr;
}

TEST_F(SObjectNativesFixture, NotifyAuthorityRunsTheCallbackOnTheOwnerAndPushAuthorityCopiesTheOwner)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    CLo *ploOther = PSpawn(kcidLoData, 2);
    CNativeHarness notify(kcidLo, "NOTIFY_AUTHORITY");
    notify.Arg(0, uint64_t(77));
    notify.CallDirect(plo); // not replicated: nothing
    EXPECT_TRUE(g_aNetMessage.empty());
    CSnapObject snapobj, snapobjOther;
    snapobj.m_idMachineOwner = PNetSession()->m_idMachineLocal;
    snapobjOther.m_idMachineOwner = uint8_t(PNetSession()->m_idMachineLocal + 3);
    plo->m_psnapobj = &snapobj;
    plo->m_replicationMode = 1;
    notify.CallDirect(plo);
    EXPECT_EQ(g_aNetMessage, std::vector<uint64_t>{77});
    EXPECT_EQ(notify.Param<bool>(1), false); // the default, written by the native

    const SBuiltinSymbol *psymAuthority =
        PBuiltinSymbolFind(kcidLo, uint64_t(HashName("HAS_AUTHORITY")), kgrfScopeLink);
    const SBuiltinSymbol *psymClient =
        PBuiltinSymbolFind(kcidLo, uint64_t(HashName("CLIENT_ID_AUTHORITY")), kgrfScopeLink);
    ASSERT_NE(psymAuthority, nullptr);
    ASSERT_NE(psymClient, nullptr);
    const auto authority = [&](bool *pf, int32_t *pid) {
        FRunSymbolRead(BindSymbolAccess(psymAuthority, symacckRead, kSpliceTypeBool), plo, pf,
                       kSpliceTypeBool);
        FRunSymbolRead(BindSymbolAccess(psymClient, symacckRead, kSpliceTypeInt), plo, pid, kSpliceTypeInt);
    };
    bool fAuthority = false;
    int32_t idAuthority = -2;
    authority(&fAuthority, &idAuthority);
    EXPECT_TRUE(fAuthority);
    EXPECT_EQ(idAuthority, PNetSession()->m_idMachineLocal);

    CNativeHarness push(kcidLo, "PUSH_AUTHORITY_TO");
    push.Arg(0, ploOther);
    push.CallDirect(plo); // the other is not replicated
    EXPECT_EQ(snapobj.m_idMachineOwner, PNetSession()->m_idMachineLocal);
    ploOther->m_psnapobj = &snapobjOther;
    push.CallDirect(plo);
    EXPECT_EQ(snapobj.m_idMachineOwner, snapobjOther.m_idMachineOwner);
    authority(&fAuthority, &idAuthority);
    EXPECT_FALSE(fAuthority);
    EXPECT_EQ(idAuthority, snapobjOther.m_idMachineOwner);

    // The implied role is the first replicated object's up the chain; nothing replicated gives 0.
    CLo *ploChild = PSpawn(kcidLoData, 3, nullptr);
    EXPECT_EQ(ReadProperty<int32_t>(kcidLo, "NOK_IMPLIED", ploChild), 0);
    CLo *ploUnder = PSpawn(kcidLoData, 4, PSpawn(kcidSoData, 5));
    EXPECT_EQ(ReadProperty<int32_t>(kcidLo, "NOK_IMPLIED", ploUnder), 0);
    ploUnder->m_pParent->m_psnapobj = &snapobj;
    EXPECT_EQ(ReadProperty<int32_t>(kcidLo, "NOK_IMPLIED", ploUnder), CLo::GetNetRoleOfRoot(ploUnder->m_pParent));
    EXPECT_NE(ReadProperty<int32_t>(kcidLo, "NOK_IMPLIED", ploUnder), 0);
    ploUnder->m_pParent->m_psnapobj = nullptr;

    CNativeHarness(kcidLo, "DELETE_UPON_MIGRATION").CallDirect(plo);
    EXPECT_EQ(snapobj.m_grf & (kfSnapObjDiesWithOwner | kfSnapObjDeleteOnMigration),
              kfSnapObjDiesWithOwner | kfSnapObjDeleteOnMigration);
    plo->m_psnapobj = nullptr;
    plo->m_replicationMode = -1;
    ploOther->m_psnapobj = nullptr;
}

TEST_F(SObjectNativesFixture, NotifyAllReachesEveryMachineAndHereOnlyForAReplicatedObject)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    CNetSession *psession = PNetSession();
    psession->m_aeventOut.clear();
    CNativeHarness notify(kcidLo, "NOTIFY_ALL");
    notify.Arg(0, uint64_t(55));
    notify.CallDirect(plo); // not replicated: nothing, not even here
    EXPECT_TRUE(g_aNetMessage.empty());
    EXPECT_TRUE(psession->m_aeventOut.empty());

    CSnapObject snapobj;
    snapobj.m_id = 0x42;
    snapobj.m_idMachineOwner = uint8_t(psession->m_idMachineLocal + 1);
    plo->m_psnapobj = &snapobj;
    notify.CallDirect(plo);
    EXPECT_EQ(g_aNetMessage, std::vector<uint64_t>{55});
    ASSERT_EQ(psession->m_aeventOut.size(), 1u);
    EXPECT_EQ(psession->m_aeventOut[0].m_idEvent, kidEventSpliceAll);
    EXPECT_FALSE(psession->m_aeventOut[0].m_fFirstQueue); // left out: the second queue
    psession->m_aeventOut.clear();
    plo->m_psnapobj = nullptr;
}

TEST_F(SObjectNativesFixture, AddTriggerAppendsTriggerablesAndANullSlotForAnythingElse)
{
    CTriggerableGroup group;
    CTriggerable member;
    CNativeHarness add(kcidTriggerableGroup, "ADD_TRIGGER");
    add.Arg(0, static_cast<CBasic *>(&member));
    add.CallDirect(&group);
    add.Arg(0, static_cast<CBasic *>(PSpawn(kcidLoData, 1)));
    add.CallDirect(&group);
    ASSERT_EQ(group.m_apmember.C(), 2);
    EXPECT_EQ(group.m_apmember[0], &member);
    EXPECT_EQ(group.m_apmember[1], nullptr);
}

// CDict

class CCountingListener : public IDictListener
{
public:
    void OnDictChanged(CDict *) override { ++m_c; }
    int m_c = 0;
};

TEST(ObjectNatives, DictionaryNativesNotifyOnlyRealChangesAndNothingWhileLocked)
{
    SHeld<CDict> dict(PDictNew(MEMK_Splice));
    CCountingListener listener;
    dict.p->AddListener(&listener);
    const auto ensure = [&](uint64_t key, int32_t n, bool fMarshal) {
        CNativeHarness harness(kcidDict, "ENSURE_KEY");
        const CVariant var = VarInt(n);
        if (fMarshal) {
            bool fMarshalled = false;
            EXPECT_TRUE(harness.FCallCompiled(
                dict.p,
                {CompiledArg("varval", kSpliceTypeVariant, var), CompiledArg("oidkey", kSpliceTypeOid, key)},
                kSpliceTypeVoid, nullptr, 0, &fMarshalled));
            EXPECT_TRUE(fMarshalled);
            return;
        }
        harness.Arg(0, key);
        harness.Arg(1, var);
        harness.CallDirect(dict.p);
    };
    const auto remove = [&](uint64_t key) {
        CNativeHarness harness(kcidDict, "REMOVE_KEY");
        harness.Arg(0, key);
        harness.CallDirect(dict.p);
    };
    const auto get = [&](uint64_t key) {
        CNativeHarness harness(kcidDict, "GET_KEY");
        harness.Arg(0, key);
        harness.CallDirect(dict.p);
        return harness.Result<CVariant>();
    };
    ensure(1, 5, false);
    EXPECT_EQ(listener.m_c, 1);
    ensure(1, 5, true); // the stored value: nobody hears
    ensure(1, 5, false);
    EXPECT_EQ(listener.m_c, 1);
    ensure(1, 6, true);
    EXPECT_EQ(listener.m_c, 2);
    EXPECT_EQ(get(1).GetInt(), 6);
    remove(2); // absent
    EXPECT_EQ(listener.m_c, 2);
    EXPECT_EQ(get(2).TypeCode(), kSpliceTypeVoid);

    SHeld<CDict> dictOther(PDictNew(MEMK_Splice));
    dictOther.p->SetValue(3, VarInt(8));
    dict.p->m_fReadOnly = 1;
    ensure(4, 1, false);
    remove(1);
    CNativeHarness merge(kcidDict, "MERGE");
    merge.Arg(0, dictOther.p);
    merge.CallDirect(dict.p);
    EXPECT_EQ(listener.m_c, 2);
    EXPECT_EQ(dict.p->C(), 1);
    dict.p->m_fReadOnly = 0;
    merge.CallDirect(dict.p);
    EXPECT_EQ(get(3).GetInt(), 8);
    remove(1);
    EXPECT_FALSE(dict.p->FHasKey(1));
    merge.Arg(0, static_cast<CDict *>(nullptr));
    merge.CallDirect(dict.p); // nothing to merge
    EXPECT_EQ(dict.p->C(), 1);
    dict.p->RemoveListener(&listener);
}

TEST(ObjectNatives, DictionaryKeysAreAFreshListOfEveryKey)
{
    SHeld<CDict> dict(PDictNew(MEMK_Splice));
    EXPECT_TRUE(ReadOidList(kcidDict, "KEYS", dict.p).empty()); // a list, not null
    for (uint64_t key : {uint64_t(7), uint64_t(300), kNil})
        dict.p->SetValue(key, VarInt(1));
    std::vector<uint64_t> akey = ReadOidList(kcidDict, "KEYS", dict.p);
    std::sort(akey.begin(), akey.end());
    EXPECT_EQ(akey, (std::vector<uint64_t>{7, 300, kNil}));
    // Each read is its own list: a change after one read is seen by the next.
    dict.p->RemoveKey(300);
    EXPECT_EQ(ReadOidList(kcidDict, "KEYS", dict.p).size(), 2u);
}

// CSignalArgsThunk

TEST(ObjectNatives, SignalArgumentReadersGiveNeutralValuesForMissingOrOtherKinds)
{
    SHeld<CDict> dict(PDictNew(MEMK_Splice));
    CSignalArgs args;
    args.args[0].AssignFloat(2.5f);
    args.args[1].AssignOid(77);
    args.count = 2;
    args.AppendObject(dict.p, kcidDict);
    args.AppendObject(nullptr, kcidLo);
    SHeld<CSignalArgsThunk> thunk(new CSignalArgsThunk(5, &args));

    const auto oid = [&](int32_t i) {
        CNativeHarness harness(kcidSignalArgsThunk, "GET_OID_ARG");
        harness.Arg(0, i);
        harness.CallDirect(thunk.p);
        return harness.Result<uint64_t>();
    };
    const auto fl = [&](int32_t i) {
        CNativeHarness harness(kcidSignalArgsThunk, "GET_FLOAT_ARG");
        harness.Arg(0, i);
        harness.CallDirect(thunk.p);
        return harness.Result<float>();
    };
    const auto derived = [&](int32_t i, int32_t cid) {
        CNativeHarness harness(kcidSignalArgsThunk, "IS_ARG_DERIVED_FROM");
        harness.Arg(0, i);
        harness.Arg(1, cid);
        harness.CallDirect(thunk.p);
        return harness.Result<bool>();
    };
    EXPECT_EQ(oid(1), 77u);
    EXPECT_EQ(oid(0), kNil); // a float
    EXPECT_EQ(oid(-1), kNil);
    EXPECT_EQ(oid(4), kNil);
    EXPECT_EQ(fl(0), 2.5f);
    EXPECT_EQ(fl(1), 0.0f); // an OID
    EXPECT_EQ(fl(8), 0.0f);
    EXPECT_TRUE(derived(2, kcidDict));
    EXPECT_TRUE(derived(2, kcidBasic));
    EXPECT_FALSE(derived(2, kcidLo));
    EXPECT_TRUE(derived(3, kcidLo)); // a null object
    EXPECT_TRUE(derived(0, kcidLo)); // not an object
    EXPECT_TRUE(derived(4, kcidLo)); // past the last argument
    EXPECT_TRUE(derived(-1, kcidLo));

    // Once the firing lets its list go, the wrapper reads defaults.
    args.Release();
    EXPECT_EQ(oid(1), kNil);
    EXPECT_TRUE(derived(2, kcidLo));
    CNativeHarness basic(kcidSignalArgsThunk, "GET_BASIC_ARG");
    basic.Arg(0, int32_t(2));
    basic.CallDirect(thunk.p);
    EXPECT_EQ(basic.Result<CBasic *>(), nullptr);
}

// CGameMod

TEST(ObjectNatives, GameModPropertiesReadWhatTheirSettersStored)
{
    SHeld<CGameMod> mod(new CGameMod);
    struct SCase
    {
        const char *pszName;
        int32_t value;
    };
    for (const SCase &c : {SCase{"flags", FGAMEMOD_HideHud | FGAMEMOD_DisableRumble},
                           SCase{"LETTERBOX_SPEED", 2}, SCase{"DISABLE_GLINT_KIND", 1}}) {
        const SBuiltinSymbol *psym =
            PBuiltinSymbolFind(kcidGameMod, uint64_t(HashName(c.pszName)), kgrfScopeLink);
        ASSERT_NE(psym, nullptr) << c.pszName;
        ASSERT_TRUE(
            FRunSymbolWrite(BindSymbolAccess(psym, symacckWrite, psym->m_splicetype), mod.p, &c.value));
        int32_t value = -1;
        ASSERT_TRUE(FRunSymbolRead(BindSymbolAccess(psym, symacckRead, psym->m_splicetype), mod.p, &value,
                                   psym->m_splicetype));
        EXPECT_EQ(value, c.value) << c.pszName;
    }
    EXPECT_EQ(mod.p->Flags(), uint32_t(FGAMEMOD_HideHud | FGAMEMOD_DisableRumble));
    EXPECT_EQ(mod.p->GlintKind(), 1);
}

// CObjectMod

TEST_F(SObjectNativesFixture, ObjectModActsOnItsTargetOnlyAndAnUnknownGroupDoesNotAbort)
{
    CSo *pso = static_cast<CSo *>(PSpawn(kcidSoData, 1, nullptr, nullptr));
    SHeld<CObjectMod> mod(PObjectModNew(pso));
    ASSERT_NE(mod.p, nullptr);
    pso->m_physSet.m_cShape = 3; // the part count is all the values read of the body
    const int32_t cReregister = pso->m_physSet.m_cReregister;
    CNativeHarness(kcidObjectMod, "REMOVE_ALL_PHYS").CallDirect(mod.p);
    pso->m_physSet.m_cShape = 0;
    ASSERT_EQ(mod.p->CPhys(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(mod.p->PTfnPhys()[i], 1);
    EXPECT_EQ(pso->m_physSet.m_cReregister, cReregister + 1);

    CNativeHarness group(kcidObjectMod, "SET_REMOVE_GROUP_PARTS");
    EXPECT_TRUE(
        group.FCallCompiled(mod.p,
                            {CompiledArg("oidglob", kSpliceTypeOid, uint64_t(HashName("NoSuchGroup"))),
                             CompiledArg("tfnremove", kSpliceTypeEnumBit | 2, int32_t(1))},
                            kSpliceTypeVoid, nullptr, 0));

    // The draw value reads -1 until set, then what was set, and -1 again once the target is gone.
    EXPECT_EQ(ReadProperty<int32_t>(kcidObjectMod, "DRAW_GLOBS", mod.p), -1);
    WriteProperty<int32_t>(kcidObjectMod, "DRAW_GLOBS", mod.p, 1);
    EXPECT_EQ(ReadProperty<int32_t>(kcidObjectMod, "DRAW_GLOBS", mod.p), 1);

    // Without its target the mod does nothing.
    CLo::Destroy(pso);
    g_worldmgr.ReleaseDestroyedObjects();
    m_aplo.clear();
    EXPECT_EQ(mod.p->Target(), nullptr);
    CNativeHarness(kcidObjectMod, "REMOVE_ALL_PHYS").CallDirect(mod.p);
    CNativeHarness(kcidObjectMod, "SHOW_ALL_PSYS").CallDirect(mod.p);
    WriteProperty<int32_t>(kcidObjectMod, "DRAW_GLOBS", mod.p, 0);
    EXPECT_EQ(ReadProperty<int32_t>(kcidObjectMod, "DRAW_GLOBS", mod.p), -1);
}

// CInstigatorSequence

TEST_F(SObjectNativesFixture, InstigatorIsFoundByNameUntilAnObjectIsSetAndIsHeldWeakly)
{
    constexpr int32_t kcidInstigatorSequenceData = 1141;
    // The name is looked up within the sequence's owner's scope.
    CLo *ploOwner = PSpawn(kcidLoData, 29);
    const auto spawnOwned = [&](int32_t cidData, uint64_t nameid) {
        CLo *plo = PLoSpawnComplete(PScriptedData(cidData, nameid, nullptr), ploOwner, nullptr, nullptr);
        m_aplo.push_back(plo);
        return plo;
    };
    CLo *plo = spawnOwned(kcidInstigatorSequenceData, 30);
    ASSERT_NE(plo, nullptr);
    ASSERT_EQ(plo->ClassId(), kcidInstigatorSequence);
    auto *pseq = static_cast<CInstigatorSequence *>(plo);
    CLo *ploTarget = spawnOwned(kcidLoData, 31);
    CLo *ploOther = spawnOwned(kcidLoData, 32);

    EXPECT_EQ(ReadProperty<CBasic *>(kcidInstigatorSequence, "INSTIGATOR_DIRECT", pseq), nullptr); // no name
    WriteProperty<uint64_t>(kcidInstigatorSequence, "instigator", pseq, ploTarget->NameId());
    EXPECT_EQ(ReadProperty<uint64_t>(kcidInstigatorSequence, "instigator", pseq), ploTarget->NameId());
    EXPECT_EQ(ReadProperty<CBasic *>(kcidInstigatorSequence, "INSTIGATOR_DIRECT", pseq), ploTarget);

    // An object set directly holds over the name, and its death is not followed by a lookup.
    WriteProperty<CLo *>(kcidInstigatorSequence, "INSTIGATOR_DIRECT", pseq, ploOther);
    EXPECT_EQ(ReadProperty<CBasic *>(kcidInstigatorSequence, "INSTIGATOR_DIRECT", pseq), ploOther);
    CLo::Destroy(ploOther);
    g_worldmgr.ReleaseDestroyedObjects();
    m_aplo.erase(std::find(m_aplo.begin(), m_aplo.end(), ploOther));
    EXPECT_EQ(ReadProperty<CBasic *>(kcidInstigatorSequence, "INSTIGATOR_DIRECT", pseq), nullptr);
    // A new name turns the lookup back on.
    WriteProperty<uint64_t>(kcidInstigatorSequence, "instigator", pseq, ploTarget->NameId());
    EXPECT_EQ(ReadProperty<CBasic *>(kcidInstigatorSequence, "INSTIGATOR_DIRECT", pseq), ploTarget);

    WriteProperty<bool>(kcidInstigatorSequence, "USE_ATTRACT_HERO_BEHAVIOR", pseq, true);
    EXPECT_TRUE(ReadProperty<bool>(kcidInstigatorSequence, "USE_ATTRACT_HERO_BEHAVIOR", pseq));
    WriteProperty<uint64_t>(kcidInstigatorSequence, "ATTRACT_CONVERSATION", pseq, uint64_t(77));
    WriteProperty<float>(kcidInstigatorSequence, "ATTRACT_RANGE", pseq, 12.5f);
    WriteProperty<float>(kcidInstigatorSequence, "TRIGGER_RANGE", pseq, 4.0f);
    EXPECT_EQ(pseq->Attraction().m_oidConversation, 77u);
    EXPECT_EQ(pseq->Attraction().m_dxRange, 12.5f);
    EXPECT_EQ(pseq->Attraction().m_ploOwner, ploOwner); // taken with the conversation
    EXPECT_EQ(ReadProperty<float>(kcidInstigatorSequence, "TRIGGER_RANGE", pseq), 4.0f);

    EXPECT_FALSE(pseq->FForced());
    CNativeHarness(kcidInstigatorSequence, "FORCE_INSTIGATE").CallDirect(pseq);
    EXPECT_TRUE(pseq->FForced());
}

TEST_F(SObjectNativesFixture, InstigatorActorsKeepOnlyRostersWeaklyAndWaypointFieldsStartUnset)
{
    CInstigatorSequence seq;
    EXPECT_EQ(ReadProperty<int32_t>(kcidInstigatorSequence, "WAYPOINT_KIND", &seq), -1);
    EXPECT_EQ(ReadProperty<uint64_t>(kcidInstigatorSequence, "WAYPOINT_LABEL", &seq), ~0ull);
    WriteProperty<int32_t>(kcidInstigatorSequence, "WAYPOINT_KIND", &seq, 3);
    WriteProperty<uint64_t>(kcidInstigatorSequence, "WAYPOINT_LABEL", &seq, 0x1234u);
    EXPECT_EQ(ReadProperty<int32_t>(kcidInstigatorSequence, "WAYPOINT_KIND", &seq), 3);
    EXPECT_EQ(ReadProperty<uint64_t>(kcidInstigatorSequence, "WAYPOINT_LABEL", &seq), 0x1234u);

    CLo loMod;
    EXPECT_EQ(ReadProperty<CBasic *>(kcidInstigatorSequence, "INTERACT_MOD", &seq), nullptr);
    TakeObjectRef(&seq.m_pinteractmod, &loMod);
    EXPECT_EQ(ReadProperty<CBasic *>(kcidInstigatorSequence, "INTERACT_MOD", &seq), &loMod);

    CRoster rosterA;
    CLo loNotRoster;
    {
        CRoster rosterB;
        CBasic *apbasic[] = {&rosterA, &loNotRoster, nullptr, &rosterB};
        CSpliceList *plist = PNativeListNew(kVarkObject, 4, apbasic);
        plist->Retain();
        WriteProperty<CSpliceList *>(kcidInstigatorSequence, "INSTIGATOR_ACTORS_DIRECT", &seq, plist);
        plist->Release();
        ASSERT_EQ(seq.Actors().C(), 2);
        EXPECT_EQ(seq.Actors()[0], &rosterA);
        EXPECT_EQ(seq.Actors()[1], &rosterB);
    }
    EXPECT_EQ(seq.Actors()[1], nullptr); // held weakly
    WriteProperty<CSpliceList *>(kcidInstigatorSequence, "INSTIGATOR_ACTORS_DIRECT", &seq, nullptr);
    EXPECT_EQ(seq.Actors().C(), 0);
}

// The attraction request exists exactly while the record is enabled and active, aimed at the hero.
TEST_F(SObjectNativesFixture, AttractionRequestFollowsEnabledAndActive)
{
    CLo loHero;
    CLo *ploHeroSaved = g_pHero;
    g_pHero = &loHero;
    CLo loCharacter;
    {
        CInstigatorSequence seq;
        SAttractHero &attract = seq.Attraction();
        const auto fHasRequest = [&] { return attract.m_pattract != nullptr; };

        attract.SetTarget(&loCharacter, true);
        EXPECT_FALSE(fHasRequest()); // not enabled
        WriteProperty<bool>(kcidInstigatorSequence, "USE_ATTRACT_HERO_BEHAVIOR", &seq, true);
        ASSERT_TRUE(fHasRequest());
        CAttractHeroParams *pparams = attract.m_pattract;
        EXPECT_EQ(pparams->m_ploTarget, &loHero);
        EXPECT_EQ(pparams->m_fAttracting, 1);
        EXPECT_EQ(pparams->m_fNoApproach, 0);
        EXPECT_EQ(pparams->m_dtRepeat, -1.0f);
        EXPECT_EQ(pparams->refcount, 1);
        EXPECT_EQ(attract.m_ploTarget, &loCharacter);

        attract.SetTarget(&loCharacter, true); // kept, not made again
        EXPECT_EQ(attract.m_pattract, pparams);
        attract.SetTarget(&loCharacter, false);
        EXPECT_FALSE(fHasRequest());
        attract.SetTarget(&loCharacter, true);
        EXPECT_TRUE(fHasRequest());
        WriteProperty<bool>(kcidInstigatorSequence, "USE_ATTRACT_HERO_BEHAVIOR", &seq, false);
        EXPECT_FALSE(fHasRequest());
        WriteProperty<bool>(kcidInstigatorSequence, "USE_ATTRACT_HERO_BEHAVIOR", &seq, true);
        EXPECT_TRUE(fHasRequest()); // still active: made again
    }
    g_pHero = ploHeroSaved;
}

TEST_F(SObjectNativesFixture, RequestAuthorityOnALocalObjectAnswersAGrantedHandleHeldByTheSlot)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    ASSERT_EQ(plo->m_replicationMode, -1);
    CNativeHarness request(kcidLo, "REQUEST_AUTHORITY");
    request.CallDirect(plo);
    const auto *phandle = static_cast<const CSnapshotAuthorityThunk *>(request.Result<CBasic *>());
    ASSERT_NE(phandle, nullptr);
    EXPECT_EQ(phandle->m_state, kstateAuthorityGranted);
    EXPECT_EQ(phandle->refcount, 1) << "the slot's reference only";
    NativeBlock::StoreObject(request.PbBlock(), nullptr);
}

// CXo

TEST_F(SObjectNativesFixture, PredictRunsFromNowToTheNamedTimeWhateverTheFirst)
{
    const int32_t tickSaved = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1440;
    CSo *pso = static_cast<CSo *>(PSpawn(kcidSoData, 1));
    pso->SetPosLocal(SVec4{1, 0, 0, 0});
    pso->SetLinearVelocity(SVec4{2, 0, 0, 0});
    CNativeHarness predict(kcidXo, "PREDICT");
    ASSERT_EQ(predict.Ib(0), 8);
    ASSERT_EQ(predict.Ib(1), 12);
    for (int32_t tickFirst : {0, 1440, 100000}) {
        SCOPED_TRACE(tickFirst);
        predict.Arg(0, tickFirst);
        predict.Arg(1, int32_t(3 * 1440));
        predict.CallDirect(pso);
        const CSpliceStruct *pstruct = predict.Result<CSpliceStruct *>();
        ASSERT_NE(pstruct, nullptr);
        ASSERT_EQ(pstruct->fieldCount, 6);
        int aib[kcSpliceStructFieldMax];
        pstruct->GetFieldOffsets(aib);
        SVec4 pos;
        std::memcpy(&pos, static_cast<const uint8_t *>(pstruct->data) + aib[0], sizeof(pos));
        EXPECT_NEAR(pos.x, 5.0f, 1e-5f) << "two seconds ahead at 2 per second";
    }
    NativeBlock::StoreStruct(predict.PbBlock(), nullptr); // the slot lets its struct go
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = tickSaved;
}
