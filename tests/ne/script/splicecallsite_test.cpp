#include "ne/reflect/classrec.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/splicesignature.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct SEntry
{
    uint64_t hash;
    splicetype type;
};

std::unique_ptr<SCallSite> PSite(std::initializer_list<SEntry> aarg, std::initializer_list<SEntry> aparam,
                                 bool fBound = true)
{
    auto psite = std::make_unique<SCallSite>();
    psite->m_fBound = fBound;
    psite->m_typeDeclared = psite->m_typeBound = kSpliceTypeInt;
    for (const SEntry &e : aarg)
        psite->m_aarg[psite->m_cArg++] = {e.hash, e.type, -7, 0};
    for (const SEntry &e : aparam)
        psite->m_aparam[psite->m_cParam++] = {e.hash, e.type, 0, 0};
    return psite;
}

TEST(SpliceCallSite, IdenticalListsOfABoundCallStayUnchanged)
{
    auto psite =
        PSite({{1, kSpliceTypeInt}, {2, kSpliceTypeFloat}}, {{1, kSpliceTypeInt}, {2, kSpliceTypeFloat}});
    ReconcileFieldLayout(psite.get());
    EXPECT_EQ(psite->m_fChanged, 0);
    EXPECT_EQ(psite->m_fRecomputed, 0);
    EXPECT_EQ(psite->m_aarg[0].m_ib, -7); // offsets untouched
    EXPECT_EQ(psite->IArgOfParam(1), 1);
}

TEST(SpliceCallSite, EachDifferenceMarksTheRecordChanged)
{
    struct SCase
    {
        const char *pszWhat;
        std::unique_ptr<SCallSite> psite;
    };
    SCase acase[] = {
        {"unbound", PSite({{1, kSpliceTypeInt}}, {{1, kSpliceTypeInt}}, false)},
        {"type", PSite({{1, kSpliceTypeInt}}, {{1, kSpliceTypeFloat}})},
        {"missing argument", PSite({}, {{1, kSpliceTypeInt}})},
        {"argument left over", PSite({{1, kSpliceTypeInt}, {2, kSpliceTypeInt}}, {{1, kSpliceTypeInt}})},
        {"result", PSite({{1, kSpliceTypeInt}}, {{1, kSpliceTypeInt}})},
    };
    acase[4].psite->m_typeBound = kSpliceTypeFloat;
    for (SCase &c : acase) {
        ReconcileFieldLayout(c.psite.get());
        EXPECT_EQ(c.psite->m_fChanged, 1) << c.pszWhat;
        EXPECT_EQ(c.psite->m_fRecomputed, 1) << c.pszWhat;
    }
    // An unbound call compares names only; the types may differ.
    auto psite = PSite({{1, kSpliceTypeInt}}, {{1, kSpliceTypeFloat}}, false);
    ReconcileFieldLayout(psite.get());
    EXPECT_EQ(psite->IArgOfParam(0), 0);
    // The argument left over is entered under -1.
    EXPECT_EQ(acase[3].psite->IArgOfParam(-1), 1);
    EXPECT_EQ(acase[2].psite->IArgOfParam(0), -1);
}

TEST(SpliceCallSite, SwappedNamesRemapAndLayOutBothListsAgain)
{
    // Arguments (bool a, Vector b); parameters (Vector b, bool a); an int result.
    auto psite = PSite({{0xA, kSpliceTypeBool}, {0xB, kSpliceTypeVector}},
                       {{0xB, kSpliceTypeVector}, {0xA, kSpliceTypeBool}});
    ReconcileFieldLayout(psite.get());
    EXPECT_EQ(psite->m_fChanged, 1);
    EXPECT_EQ(psite->IArgOfParam(0), 1);
    EXPECT_EQ(psite->IArgOfParam(1), 0);
    // Parameters after the 4-byte result: the vector at 16, the bool after it.
    EXPECT_EQ(psite->m_aparam[0].m_ib, 16);
    EXPECT_EQ(psite->m_aparam[1].m_ib, 32);
    EXPECT_EQ(psite->m_cbBlock, 33);
    EXPECT_EQ(psite->m_aarg[0].m_ib, 4);
    EXPECT_EQ(psite->m_aarg[1].m_ib, 16);

    // A moved copy finds the same arguments once its remap is linked again.
    auto pcopy = std::make_unique<SCallSite>();
    std::memcpy(static_cast<void *>(pcopy.get()), psite.get(), sizeof(SCallSite));
    psite.reset();
    pcopy->LinkRemap();
    EXPECT_EQ(pcopy->IArgOfParam(0), 1);
    EXPECT_EQ(pcopy->IArgOfParam(1), 0);
}

// A method's own block: the result, then each parameter at its alignment.
TEST(SpliceCallSite, MethodBlockFollowsResultAndParameterAlignment)
{
    int32_t aib[2];
    // (parent object, mode int) -> void: the object at 0, the int at 8.
    const SSpliceParam aparamAttach[] = {{-1, 1, kSpliceTypeObjectBit | kcidBasic}, {-1, 2, kSpliceTypeInt}};
    const SSpliceSignature sigAttach = {2, 1, aparamAttach};
    EXPECT_EQ(CbSpliceArgBlock(kSpliceTypeVoid, &sigAttach, aib), 12);
    EXPECT_EQ(aib[0], 0);
    EXPECT_EQ(aib[1], 8);
    // (cid) -> bool: the class id after the result, at its own alignment.
    const SSpliceParam aparamCid[] = {{-1, 3, kSpliceTypeCid}};
    const SSpliceSignature sigCid = {1, 1, aparamCid};
    CbSpliceArgBlock(kSpliceTypeBool, &sigCid, aib);
    EXPECT_EQ(aib[0], 4);
    EXPECT_EQ(CbSpliceArgBlock(kSpliceTypeFloat, nullptr, nullptr), 4); // no parameters: only the result
}

} // namespace
