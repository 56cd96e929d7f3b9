#include "ne/character/step.h"
#include "ne/converse/conversation.h"
#include "ne/core/hashname.h"
#include "ne/damage/blackboard.h"
#include "ne/damage/conversationblackboard.h"
#include "ne/natives/nativeblock.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/splicelist.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/script/variant.h"
#include "tests/ne/natives/nativeharness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint64_t Key(const char *psz)
{
    return uint64_t(HashName(psz));
}

CVariant VarInt(int32_t n)
{
    CVariant var;
    var.AssignInt(n);
    return var;
}

CVariant VarFloat(float r)
{
    CVariant var;
    var.AssignFloat(r);
    return var;
}

// Runs a fact native of class cid on pbasic with the fact key (or key list) as its first
// parameter and, when given, a Variant as its second; returns the result slot.
CVariant CallFact(int32_t cid, CBasic *pbasic, const char *pszNative, uint64_t key, const CVariant *pvar = nullptr)
{
    CNativeHarness harness(cid, pszNative);
    harness.Arg(0, key);
    if (pvar)
        harness.Arg(1, *pvar);
    harness.CallDirect(pbasic);
    return harness.PSym()->m_splicetype == kSpliceTypeVariant ? harness.Result<CVariant>() : CVariant();
}

CVariant CallFactPath(int32_t cid, CBasic *pbasic, const char *pszNative, std::initializer_list<uint64_t> keys,
                      const CVariant *pvar = nullptr)
{
    CSpliceList *plist = PNativeListNew(kVarkOid, int64_t(keys.size()), keys.begin());
    plist->Retain();
    CNativeHarness harness(cid, pszNative);
    harness.Arg(0, plist);
    if (pvar)
        harness.Arg(1, *pvar);
    harness.CallDirect(pbasic);
    plist->Release();
    return harness.PSym()->m_splicetype == kSpliceTypeVariant ? harness.Result<CVariant>() : CVariant();
}

} // namespace

// Counting changes ints only: a float, a bool or a missing fact stays as it was, and nothing is
// created.
TEST(BlackboardNatives, CountingChangesIntFactsOnly)
{
    struct SCase
    {
        const char *pszNative;
        CVariant varStored; // void: no fact stored
        CVariant varExpected;
    };
    CVariant varBool;
    varBool.AssignBool(1);
    const SCase acase[] = {
        {"INC_FACT", VarInt(4), VarInt(5)},           {"DEC_FACT", VarInt(4), VarInt(3)},
        {"INC_FACT", VarInt(-1), VarInt(0)},          {"INC_FACT", VarInt(INT32_MAX), VarInt(INT32_MIN)},
        {"INC_FACT", VarFloat(2.5f), VarFloat(2.5f)}, {"DEC_FACT", VarFloat(2.5f), VarFloat(2.5f)},
        {"INC_FACT", varBool, varBool},               {"INC_FACT", CVariant(), CVariant()},
        {"DEC_FACT", CVariant(), CVariant()},
    };
    const uint64_t key = Key("COUNT");
    for (const SCase &c : acase) {
        CBlackboard bb;
        if (c.varStored.TypeCode() != kSpliceTypeVoid)
            bb.ValueSet(1, &key, c.varStored);
        CallFact(kcidBlackboard, &bb, c.pszNative, key);
        const CVariant *pvar = bb.PFactFind(key);
        if (c.varExpected.TypeCode() == kSpliceTypeVoid) {
            EXPECT_EQ(pvar, nullptr) << c.pszNative << ": a missing fact is not created";
            continue;
        }
        ASSERT_NE(pvar, nullptr);
        EXPECT_EQ(pvar->TypeCode(), c.varExpected.TypeCode()) << c.pszNative;
        if (c.varExpected.TypeCode() == kSpliceTypeFloat)
            EXPECT_EQ(pvar->GetFloat(), c.varExpected.GetFloat()) << c.pszNative;
        else
            EXPECT_EQ(pvar->GetInt(), c.varExpected.GetInt()) << c.pszNative;
    }
}

// Getting gives the default for a missing fact without storing it; setting a value of another
// type leaves the fact as it was.
TEST(BlackboardNatives, GetAndSetKeepTheirTypes)
{
    CBlackboard bb;
    const uint64_t key = Key("ALARMS");
    const CVariant varDefault = VarInt(9);
    EXPECT_EQ(CallFact(kcidBlackboard, &bb, "GET_FACT", key, &varDefault).GetInt(), 9);
    EXPECT_EQ(bb.CFact(), 0);

    const CVariant varThree = VarInt(3);
    CallFact(kcidBlackboard, &bb, "SET_FACT", key, &varThree);
    const CVariant varFloat = VarFloat(2.5f);
    CallFact(kcidBlackboard, &bb, "SET_FACT", key, &varFloat);
    const CVariant var = CallFact(kcidBlackboard, &bb, "GET_FACT", key, &varDefault);
    EXPECT_EQ(var.TypeCode(), kSpliceTypeInt);
    EXPECT_EQ(var.GetInt(), 3);
}

// The _PATH forms follow their leading keys into the blackboard of the conversation stored
// there; a path through a value without a blackboard changes nothing and reads the default.
TEST(BlackboardNatives, PathFormsReachTheBlackboardTheirKeysLeadTo)
{
    auto *pcnv = static_cast<CConversation *>(static_cast<CBasic *>(PvCreateClassInstance(kcidConversation, nullptr)));
    ASSERT_NE(pcnv, nullptr);
    pcnv->RefreshWorldState();
    ASSERT_NE(pcnv->PBlackboard(), nullptr);
    {
        CBlackboard bb;
        const uint64_t keyCnv = Key("CNV");
        CVariant varCnv;
        varCnv.AssignObject(pcnv, kcidConversation);
        bb.ValueSet(1, &keyCnv, varCnv);
        const uint64_t keyLines = Key("LINES");
        const CVariant varTwo = VarInt(2);
        CallFactPath(kcidBlackboard, &bb, "SET_FACT_PATH", {keyCnv, keyLines}, &varTwo);
        CallFactPath(kcidBlackboard, &bb, "INC_FACT_PATH", {keyCnv, keyLines});
        CallFactPath(kcidBlackboard, &bb, "INC_FACT_PATH", {keyCnv, keyLines});
        CallFactPath(kcidBlackboard, &bb, "DEC_FACT_PATH", {keyCnv, keyLines});
        EXPECT_EQ(bb.PFactFind(keyLines), nullptr);
        const CVariant varDefault = VarInt(-7);
        EXPECT_EQ(CallFactPath(kcidBlackboard, &bb, "GET_FACT_PATH", {keyCnv, keyLines}, &varDefault).GetInt(), 3);
        // The conversation answers the same fact through its own natives.
        EXPECT_EQ(CallFact(kcidConversation, pcnv, "GET_FACT", keyLines, &varDefault).GetInt(), 3);
        CallFact(kcidConversation, pcnv, "INC_FACT", keyLines);
        EXPECT_EQ(CallFactPath(kcidConversation, pcnv, "GET_FACT_PATH", {keyLines}, &varDefault).GetInt(), 4);

        const uint64_t keyPlain = Key("PLAIN");
        bb.ValueSet(1, &keyPlain, varTwo);
        CallFactPath(kcidBlackboard, &bb, "INC_FACT_PATH", {keyPlain, keyLines});
        EXPECT_EQ(CallFactPath(kcidBlackboard, &bb, "GET_FACT_PATH", {keyPlain, keyLines}, &varDefault).GetInt(), -7);
        EXPECT_EQ(bb.PFactFind(keyPlain)->GetInt(), 2);
    }
    DeleteVirtualObject(static_cast<CBasic *>(pcnv));
}

// An owner without a blackboard yet reads defaults and ignores changes.
TEST(BlackboardNatives, OwnerWithoutBlackboardGivesDefaults)
{
    auto *pstep = static_cast<CStep *>(static_cast<CBasic *>(PvCreateClassInstance(kcidStep, nullptr)));
    ASSERT_NE(pstep, nullptr);
    ASSERT_EQ(pstep->PBlackboard(), nullptr);
    const uint64_t key = Key("ALARMS");
    const CVariant varDefault = VarInt(5);
    CallFact(kcidStep, pstep, "SET_FACT", key, &varDefault);
    CallFact(kcidStep, pstep, "INC_FACT", key);
    EXPECT_EQ(CallFact(kcidStep, pstep, "GET_FACT", key, &varDefault).GetInt(), 5);
    EXPECT_EQ(CallFactPath(kcidStep, pstep, "GET_FACT_PATH", {key}, &varDefault).GetInt(), 5);
    DeleteVirtualObject(static_cast<CBasic *>(pstep));
}
