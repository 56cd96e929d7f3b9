#include "ne/core/hashname.h"
#include "ne/gadget/tagtable.h"
#include "ne/object/dict.h"
#include "ne/script/variant.h"
#include "tests/ne/natives/nativebyname.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kgadgetk = 5;
constexpr uint64_t koidPref = 0x9191, koidValue = 0x7373;

uint64_t PrefOf(int32_t gadgetk, uint64_t oidpref)
{
    struct alignas(8)
    {
        uint64_t oidResult;
        int32_t gadgetk;
        uint64_t oidpref;
    } block = {0, gadgetk, oidpref};
    PfnThunkOfNative("oidgadgetpref")(nullptr, &block, 3);
    return block.oidResult;
}

TEST(GadgetNatives, PreferencesAreNameValuesPerGadgetKind)
{
    EXPECT_EQ(PrefOf(kgadgetk, koidPref), ~0ull); // nothing stored yet
    struct alignas(8)
    {
        int32_t gadgetk;
        uint64_t oidpref, oidvalue;
    } block = {kgadgetk, koidPref, koidValue};
    PfnThunkOfNative("setgadgetprefvalue")(nullptr, &block, 7);
    EXPECT_EQ(PrefOf(kgadgetk, koidPref), koidValue);
    EXPECT_EQ(PrefOf(kgadgetk + 1, koidPref), ~0ull); // another kind's dictionary
    EXPECT_EQ(PrefOf(kgadgetk, koidPref + 1), ~0ull);

    // A value of another kind under the key does not read as a preference.
    CVariant var;
    var.AssignInt(3);
    g_tagTable.PDictGet(kgadgetk)->SetValue(koidPref, var);
    EXPECT_EQ(PrefOf(kgadgetk, koidPref), ~0ull);
    EXPECT_EQ(g_tagTable.PDictGet(kgadgetk), g_tagTable.PDictGet(kgadgetk)); // made once
}

TEST(GadgetNatives, OutcomeKindsNameThemselvesAndTheReactionTheOtherSideSees)
{
    const struct
    {
        int32_t outk;
        uint64_t hash, hashReaction;
    } acase[] = {
        {0, uint64_t(HashName("Damage")), uint64_t(HashName("Damaged"))},
        {2, uint64_t(HashName("Kill")), 0x10868321aa5},
        {3, uint64_t(HashName("Stun")), ~0ull},
        {6, uint64_t(HashName("Bound")), 0x6152fe5},
        {12, uint64_t(HashName("Punished")), uint64_t(HashName("Punish"))},
        {-1, ~0ull, ~0ull},
        {13, ~0ull, ~0ull},
    };
    for (const auto &c : acase) {
        for (const bool fReaction : {false, true}) {
            struct alignas(8)
            {
                uint64_t oidResult;
                int32_t outk;
            } block = {0, c.outk};
            PfnThunkOfNative(fReaction ? "oidreactionfromoutk" : "oidoutcomefromoutk")(nullptr, &block, 1);
            EXPECT_EQ(block.oidResult, fReaction ? c.hashReaction : c.hash) << c.outk << fReaction;
        }
    }
}

} // namespace
