#include "ne/core/hashname.h"
#include "ne/damage/blackboard.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/world/blackboardbind.h"
#include "tests/ne/damage/predicatenodes.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t kTypeTbid = kSpliceTypeOid + 1;
constexpr int32_t kTypeEnum = kSpliceTypeEnumBit | 8;

// A blackboard with variables of every kind the bound tests read, in place and by getter.
class CTestBoard : public CBlackboard
{
public:
    uint8_t m_fFlag = 1;
    uint8_t m_fOther = 1;
    int32_t m_n = 7;
    int32_t m_nOther = 7;
    float m_rHeat = 2.0f;
    int32_t m_tickSeen = 1440 * 3; // 3 s
    int32_t m_tickNever = -14400;
    int32_t m_enum = 5;
    uint64_t m_oid = 0x1234;
    uint64_t m_tbid = 0x99;
    CBasic *m_pobj = nullptr;
    CSpliceList *m_plistOid = nullptr;

    int IbOf(const void *pv) const
    {
        return int(static_cast<const char *>(pv) - reinterpret_cast<const char *>(static_cast<const CBlackboard *>(this)));
    }
};

CTestBoard *PBoard(void *pv)
{
    return static_cast<CTestBoard *>(static_cast<CBasic *>(pv));
}

void *GetFlag(void *pv, void *pvValue, int32_t)
{
    *static_cast<uint8_t *>(pvValue) = PBoard(pv)->m_fFlag;
    return nullptr;
}

void *GetInt(void *pv, void *pvValue, int32_t)
{
    *static_cast<int32_t *>(pvValue) = PBoard(pv)->m_n;
    return nullptr;
}

void *GetTime(void *pv, void *pvValue, int32_t)
{
    *static_cast<int32_t *>(pvValue) = PBoard(pv)->m_tickSeen;
    return nullptr;
}

void *GetOids(void *pv, void *pvValue, int32_t)
{
    CSpliceList *plist = PBoard(pv)->m_plistOid;
    if (plist)
        plist->Retain(); // the reader's reference
    std::memcpy(pvValue, &plist, sizeof(plist));
    return nullptr;
}

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

SBlackboardPredicate Node(int16_t op, uint64_t qwA, uint64_t qwB, uint8_t grf = 0)
{
    SBlackboardPredicate node{};
    node.m_op = op;
    node.m_grf = grf;
    node.m_qwA = qwA;
    node.m_qwB = qwB;
    return node;
}

// The variables of the test board under their names: value slots at their members,
// pointer slots through getter records.
struct SBoardVars
{
    CTestBoard bb;
    std::vector<SBuiltinSymbol> asym = std::vector<SBuiltinSymbol>(8);
    std::vector<SBlackboardSlot> aslot = std::vector<SBlackboardSlot>(32);
    SBlackboardTypeInfo typeinfo;
    int cslot = 0;
    int csym = 0;

    SBoardVars()
    {
        Value("FLAG", kSpliceTypeBool, &bb.m_fFlag);
        Value("OTHER_FLAG", kSpliceTypeBool, &bb.m_fOther);
        Value("COUNT", kSpliceTypeInt, &bb.m_n);
        Value("OTHER_COUNT", kSpliceTypeInt, &bb.m_nOther);
        Value("HEAT", kSpliceTypeFloat, &bb.m_rHeat);
        Value("SEEN_TIME", kSpliceTypeSysTime, &bb.m_tickSeen);
        Value("NEVER_TIME", kSpliceTypeSysTime, &bb.m_tickNever);
        Value("MOOD", kTypeEnum, &bb.m_enum);
        Value("ID", kSpliceTypeOid, &bb.m_oid);
        Value("TB_ID", kTypeTbid, &bb.m_tbid);
        Value("TARGET", kSpliceTypeObjectBit | 15, &bb.m_pobj);
        Value("ANYTHING", kSpliceTypeVariant, &bb.m_pobj, kgrfSlotAnyType);
        Value("HIDDEN_COUNT", kSpliceTypeInt, &bb.m_n, kgrfSlotExcluded);
        Getter("FLAG_GET", kSpliceTypeBool, GetFlag);
        Getter("COUNT_GET", kSpliceTypeInt, GetInt);
        Getter("SEEN_TIME_GET", kSpliceTypeSysTime, GetTime);
        Getter("IDS", kSpliceTypeOid | kSpliceTypeListBit, GetOids);
        Getter("COUNTS", kSpliceTypeInt | kSpliceTypeListBit, GetOids);
        // A variable that our layouts do not place: neither kind of slot.
        aslot[size_t(cslot)].m_type = kSpliceTypeInt;
        typeinfo.Add(H("UNPLACED"), &aslot[size_t(cslot++)]);
    }

    void Value(const char *psz, int32_t type, const void *pvMember, uint32_t grf = 0)
    {
        SBlackboardSlot &slot = aslot[size_t(cslot++)];
        slot.m_grf = kgrfSlotValue | grf;
        slot.m_type = type;
        slot.m_ib = bb.IbOf(pvMember);
        typeinfo.Add(H(psz), &slot);
    }

    void Getter(const char *psz, int32_t type, PfnSymbolMember pfn)
    {
        SBuiltinSymbol &sym = asym[size_t(csym++)];
        sym = {};
        sym.m_symf = SYMF_GetAccessor | SYMF_Blackboard;
        sym.m_splicetype = type;
        sym.m_ibMember = kibMemberUnbound;
        sym.m_mfnGet.m_pfn = pfn;
        SBlackboardSlot &slot = aslot[size_t(cslot++)];
        slot = SBlackboardSlot::FromSymbol(&sym);
        typeinfo.Add(H(psz), &slot);
    }

    // Binds one node under an AND root and answers whether the board satisfies it.
    bool FHolds(SBlackboardPredicate node, int16_t *popBound = nullptr, int32_t tickNow = 0)
    {
        anode = {Node(PREDOPK_And, uint64_t(1) | (uint64_t(2) << 16), 0), node};
        list = {2, 0, anode.data()};
        BindBlackboardNamesTo(&list, typeinfo);
        if (popBound)
            *popBound = anode[1].m_op;
        SBlackboardStamp stamp;
        stamp.m_tick = tickNow;
        return bb.FPredicatesEvaluate(&list, stamp);
    }

    std::vector<SBlackboardPredicate> anode;
    SBlackboardPredicateList list{};
};

struct SBindCase
{
    const char *pszName;
    SBlackboardPredicate node;
    int16_t opBound;
    bool fHolds;
};

} // namespace

// Records with a member of the board itself are read in place; getters and members of
// resolved sub-objects through the record; records nothing can read are neither.
TEST(BlackboardSlots, SlotKindFollowsTheRecordsAccess)
{
    auto pfnGet = [](void *, void *, int32_t) -> void * { return nullptr; };
    SBuiltinSymbol symMember{};
    symMember.m_symf = SYMF_GetMember | SYMF_Blackboard;
    symMember.m_splicetype = kSpliceTypeInt;
    symMember.m_ibMember = 40;
    SBuiltinSymbol symGetter = symMember;
    symGetter.m_symf = SYMF_GetAccessor | SYMF_Blackboard;
    symGetter.m_mfnGet.m_pfn = pfnGet;
    SBuiltinSymbol symResolved = symMember;
    symResolved.m_symf |= SYMF_Resolve;
    symResolved.m_mfnResolve.m_pfn = pfnGet;
    SBuiltinSymbol symUnplaced = symMember;
    symUnplaced.m_ibMember = kibMemberUnbound;
    SBuiltinSymbol symNoBind = symMember;
    symNoBind.m_symf |= SYMF_NoBind;
    SBuiltinSymbol symVariant = symMember;
    symVariant.m_splicetype = kSpliceTypeVariant;

    const struct
    {
        const SBuiltinSymbol *psym;
        uint32_t grf;
        int32_t ib;
    } acase[] = {
        {&symMember, kgrfSlotValue, 40},
        {&symGetter, kgrfSlotPointer, -1},
        {&symResolved, kgrfSlotPointer, -1},
        {&symUnplaced, 0, -1},
        {&symNoBind, kgrfSlotExcluded, -1},
        {&symVariant, kgrfSlotValue | kgrfSlotAnyType, 40},
    };
    for (const auto &c : acase) {
        const SBlackboardSlot slot = SBlackboardSlot::FromSymbol(c.psym);
        EXPECT_EQ(slot.m_grf, c.grf) << int(&c - acase);
        EXPECT_EQ(slot.m_ib, c.ib) << int(&c - acase);
        EXPECT_EQ(slot.m_type, c.psym->m_splicetype);
    }
    // The class tables' records keep their slots: a name found has one.
    const SBlackboardTypeInfo *pti = CBlackboard::PTypeInfoGet(kcidBlackboard);
    EXPECT_NE(pti->PslotFind(H("LOCAL_HERO")), nullptr);
    EXPECT_EQ(pti->PslotFind(H("LOCAL_HERO"))->m_psym, pti->PsymFind(H("LOCAL_HERO")));
}

// Each named test becomes the op of its slot's kind and type, and still gives the answer
// the board's values call for.
TEST(BlackboardBinding, NamedTestsBindAndAnswer)
{
    SBoardVars vars;
    const uint64_t aoid[] = {0x1, 0x1234};
    vars.bb.m_plistOid = PSpliceListNew(2, aoid, kVarkOid, CSpliceList::kModeOwned);
    ASSERT_NE(vars.bb.m_plistOid, nullptr);
    vars.bb.m_plistOid->Retain();
    const uint64_t aoidSet[] = {0x5, 0x1234};
    SPredicateSet set{H("ID"), aoidSet, kSpliceTypeOid, 2};
    const int32_t anSet[] = {4, 5};
    SPredicateSet setEnum{H("MOOD"), anSet, kTypeEnum, 2};
    SPredicateSet setTbid{H("TB_ID"), aoidSet, kTypeTbid, 2};
    SPredicateSet setEmpty{H("ID"), aoidSet, kSpliceTypeOid, 0};

    const SBindCase acase[] = {
        {"bool member", Node(PREDOPK_Bool, H("FLAG"), 1), PREDOPK_BoolMember, true},
        {"bool member negated", Node(PREDOPK_Bool, H("FLAG"), 1, kgrfPredNegate), PREDOPK_BoolMember, false},
        {"bool getter", Node(PREDOPK_Bool, H("FLAG_GET"), 0), PREDOPK_BoolAccessor, false},
        {"any-type slot tests presence", Node(PREDOPK_Bool, H("ANYTHING"), 0), PREDOPK_PresentMember, true},
        {"int member", Node(PREDOPK_Int, H("COUNT"), 7), PREDOPK_IntMember, true},
        {"int getter", Node(PREDOPK_Int, H("COUNT_GET"), 8), PREDOPK_IntAccessor, false},
        {"enum compares the value alone", Node(PREDOPK_Enum, H("MOOD"), Halves(kTypeEnum, 5)), PREDOPK_EnumMember,
         true},
        {"id member", Node(PREDOPK_Oid, H("ID"), 0x1234), PREDOPK_OidMember, true},
        {"second id kind", Node(PREDOPK_Tbid, H("TB_ID"), 0x98), PREDOPK_TbidMember, false},
        {"equal bools", Node(PREDOPK_Equal, H("FLAG"), H("OTHER_FLAG")), PREDOPK_EqualBools, true},
        {"equal ints", Node(PREDOPK_Equal, H("COUNT"), H("OTHER_COUNT")), PREDOPK_EqualInts, true},
        {"float range low bound passes", Node(PREDOPK_Range, H("HEAT"), Bounds(2.0f, 3.0f)),
         PREDOPK_FloatMemberRange, true},
        {"float range high bound fails", Node(PREDOPK_Range, H("HEAT"), Bounds(1.0f, 2.0f)),
         PREDOPK_FloatMemberRange, false},
        {"time range in seconds", Node(PREDOPK_Range, H("SEEN_TIME"), Bounds(2.5f, 3.5f)), PREDOPK_TimeMemberRange,
         true},
        {"int range", Node(PREDOPK_Range, H("COUNT"), Bounds(6.5f, 7.5f)), PREDOPK_IntMemberRange, true},
        {"int getter range", Node(PREDOPK_Range, H("COUNT_GET"), Bounds(8.0f, 9.0f)), PREDOPK_IntAccessorRange,
         false},
        {"all bits", Node(PREDOPK_EnumAll, H("MOOD"), Halves(kTypeEnum, 5)), PREDOPK_MemberAllBits, true},
        {"all bits missing one", Node(PREDOPK_EnumAll, H("MOOD"), Halves(kTypeEnum, 7)), PREDOPK_MemberAllBits,
         false},
        {"any bit", Node(PREDOPK_EnumAny, H("MOOD"), Halves(kTypeEnum, 6)), PREDOPK_MemberAnyBit, true},
        {"id in list", Node(PREDOPK_InList, H("ID"), H("IDS")), PREDOPK_OidInList, true},
        {"list getter holds id", Node(PREDOPK_ListHasU64, H("IDS"), 0x1), PREDOPK_ListAccessorHasU64, true},
        {"list getter lacks id", Node(PREDOPK_ListHasU64, H("IDS"), 0x2), PREDOPK_ListAccessorHasU64, false},
        {"id in constant set", Node(PREDOPK_InSet, uint64_t(uintptr_t(&set)), 0), PREDOPK_OidMemberInSet, true},
        {"enum in constant set", Node(PREDOPK_InSet, uint64_t(uintptr_t(&setEnum)), 0), PREDOPK_IntMemberInSet,
         true},
        {"second id kind in constant set", Node(PREDOPK_InSet, uint64_t(uintptr_t(&setTbid)), 0),
         PREDOPK_TypedMemberInSet, false},
        {"empty set is false", Node(PREDOPK_InSet, uint64_t(uintptr_t(&setEmpty)), 0), PREDOPK_OidMemberInSet,
         false},
    };
    for (const SBindCase &c : acase) {
        int16_t op = -1;
        EXPECT_EQ(vars.FHolds(c.node, &op), c.fHolds) << c.pszName;
        EXPECT_EQ(op, c.opBound) << c.pszName;
    }
    // Each test handed its list back.
    EXPECT_EQ(vars.bb.m_plistOid->refcount, 1);
    vars.bb.m_plistOid->Release();
    vars.bb.m_plistOid = nullptr;
    // A getter that yields no list answers false, not undecided: negated it holds.
    EXPECT_TRUE(vars.FHolds(Node(PREDOPK_ListHasU64, H("IDS"), 0x1, kgrfPredNegate)));
}

// Times since the stamp: seconds back from now; a time never set lies infinitely far
// back, and flag bit 1 turns the difference around.
TEST(BlackboardBinding, TimeSinceTheStamp)
{
    SBoardVars vars;
    const int32_t tickNow = 1440 * 5; // seen 2 s before now
    const SBindCase acase[] = {
        {"seen 2 s ago", Node(PREDOPK_TimeSince, H("SEEN_TIME"), Bounds(-2.5f, -1.5f)), PREDOPK_TimeMemberSince,
         true},
        {"turned around", Node(PREDOPK_TimeSince, H("SEEN_TIME"), Bounds(1.5f, 2.5f), kgrfPredNegateTime),
         PREDOPK_TimeMemberSince, true},
        {"getter", Node(PREDOPK_TimeSince, H("SEEN_TIME_GET"), Bounds(-2.5f, -1.5f)), PREDOPK_TimeAccessorSince,
         true},
        {"never set is as far back as a float goes", Node(PREDOPK_TimeSince, H("NEVER_TIME"), Bounds(-FLT_MAX, -1e30f)),
         PREDOPK_TimeMemberSince, true},
        {"never set turned around is as far ahead",
         Node(PREDOPK_TimeSince, H("NEVER_TIME"), Bounds(FLT_MAX, INFINITY), kgrfPredNegateTime),
         PREDOPK_TimeMemberSince, true},
    };
    for (const SBindCase &c : acase) {
        int16_t op = -1;
        EXPECT_EQ(vars.FHolds(c.node, &op, tickNow), c.fHolds) << c.pszName;
        EXPECT_EQ(op, c.opBound) << c.pszName;
    }
}

// Names the board cannot serve by slot keep their named test untouched.
TEST(BlackboardBinding, UnfitNamesStayNamed)
{
    SBoardVars vars;
    const uint64_t keyPath[] = {1, H("COUNT")};
    const SBlackboardPredicate anode[] = {
        Node(PREDOPK_Equal, H("COUNT"), H("HEAT")),              // int against float
        Node(PREDOPK_Equal, H("COUNT"), H("ANYTHING")),          // any-type against typed
        Node(PREDOPK_Int, H("HIDDEN_COUNT"), 7),                 // excluded
        Node(PREDOPK_Int, H("UNPLACED"), 7),                     // neither value nor pointer
        Node(PREDOPK_Int, H("NOT_THERE"), 7),                    // unknown
        Node(PREDOPK_Int, H("FLAG"), 1),                         // no row for bool
        Node(PREDOPK_Int, uint64_t(uintptr_t(keyPath)), 7, kgrfPredKeyPath), // a key path
        Node(PREDOPK_InList, H("ID"), H("COUNTS")),              // list of another type
        Node(PREDOPK_TaskState, H("COUNT"), 0),                  // never bound
    };
    for (const SBlackboardPredicate &nodeIn : anode) {
        SBlackboardPredicate node = nodeIn;
        const SBlackboardPredicateList list{1, 0, &node};
        BindBlackboardNamesTo(&list, vars.typeinfo);
        EXPECT_EQ(std::memcmp(&node, &nodeIn, sizeof(node)), 0) << int(&nodeIn - anode);
    }
}

// A second pass over a bound condition changes nothing; children naming their parent
// do not loop.
TEST(BlackboardBinding, BindingTwiceChangesNothingAndCyclesEnd)
{
    SBoardVars vars;
    std::vector<SBlackboardPredicate> anode = {
        Node(PREDOPK_Or, uint64_t(0) | (uint64_t(3) << 16), 0), // names itself among its children
        Node(PREDOPK_Int, H("COUNT"), 7),
        Node(PREDOPK_Bool, H("FLAG"), 1),
    };
    const SBlackboardPredicateList list{3, 0, anode.data()};
    BindBlackboardNamesTo(&list, vars.typeinfo);
    EXPECT_EQ(anode[1].m_op, PREDOPK_IntMember);
    EXPECT_EQ(anode[2].m_op, PREDOPK_BoolMember);
    const std::vector<SBlackboardPredicate> anodeBound = anode;
    BindBlackboardNamesTo(&list, vars.typeinfo);
    EXPECT_EQ(std::memcmp(anode.data(), anodeBound.data(), sizeof(SBlackboardPredicate) * 3), 0);
    BindBlackboardNames(nullptr, kcidBlackboard); // nothing to bind
}
