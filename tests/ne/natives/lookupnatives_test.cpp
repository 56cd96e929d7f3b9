#include "ne/file/pack.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/scriptvalue.h"
#include "ne/world/proxyfile.h"
#include "tests/ne/natives/nativebyname.h"
#include "tests/support/worldobjects.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct LookupNatives : SProxyWorldFixture
{
    // prxffind through its thunk: the result at 0, oid at 8, the context at 16 when given.
    CBasic *PFind(uint64_t oid, CProxyFile *pproxyContext, bool fContext)
    {
        alignas(8) uint8_t ab[24] = {};
        std::memcpy(ab + 8, &oid, sizeof(oid));
        std::memcpy(ab + 16, &pproxyContext, sizeof(pproxyContext));
        PfnThunkOfNative("prxffind")(nullptr, ab, fContext ? 3 : 1);
        CBasic *pbasic = nullptr;
        std::memcpy(&pbasic, ab, sizeof(pbasic));
        if (pbasic)
            ScriptValue::Release(ab, kVarkObject); // the slot leaves the node's weak set
        return pbasic;
    }
};

} // namespace

TEST_F(LookupNatives, DefinitionsAreFoundByIdOrPathWithinTheirContext)
{
    CProxyFile *pproxyRegion = PNode(1, nullptr);
    CProxyFile *pproxyTown = PNode(2, pproxyRegion);
    CProxyFile *pproxyGate = PNode(3, pproxyTown);
    CProxyFile *pproxyElsewhere = PNode(9, nullptr);

    EXPECT_EQ(PFind(2, pproxyRegion, true), pproxyTown);
    EXPECT_EQ(PFind(2, pproxyElsewhere, true), nullptr);
    EXPECT_EQ(PFind(3, pproxyRegion, true), nullptr); // one id names a node right below the context
    EXPECT_EQ(PFind(1, nullptr, false), pproxyRegion); // the default context: the world's scope
    EXPECT_EQ(PFind(~0ull, pproxyRegion, true), nullptr);

    const uint64_t aoidPath[] = {2, 3};
    const SListView<uint64_t> path{aoidPath, 2}, pathEmpty{};
    EXPECT_EQ(PFindDefinitionByHashList(nullptr, &path, pproxyRegion), pproxyGate);
    EXPECT_EQ(PFindDefinitionByHashList(nullptr, &path, pproxyElsewhere), nullptr);
    EXPECT_EQ(PFindDefinitionByHashList(nullptr, &pathEmpty, pproxyRegion), nullptr);
}

TEST(PackLookup, AnswersTheListedPackOfTheIdOrNull)
{
    CPack *ppack = new CPack(0x5151, 3); // lists itself in the pack table
    ppack->refcount = 1;
    for (const uint64_t oid : {uint64_t(0x5151), uint64_t(0x5152), ~uint64_t(0)}) {
        alignas(8) uint8_t ab[16] = {}; // result at 0, oidpack at 8
        std::memcpy(ab + 8, &oid, sizeof(oid));
        PfnThunkOfNative("packlookup")(nullptr, ab, 1);
        CBasic *pbasic = nullptr;
        std::memcpy(&pbasic, ab, sizeof(pbasic));
        EXPECT_EQ(pbasic, oid == 0x5151 ? ppack : nullptr) << oid;
        if (pbasic)
            ScriptValue::Release(ab, kVarkObject);
    }
    EXPECT_EQ(ppack->refcount, 1);
    delete ppack;
}
