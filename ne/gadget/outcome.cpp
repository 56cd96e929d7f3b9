#include "ne/gadget/outcome.h"

#include "ne/core/hashname.h"

#include <array>
#include <cstddef>

namespace {

constexpr int32_t kcOutk = 13;

struct SOutcomeNames
{
    std::array<uint64_t, kcOutk> m_ahash;
    std::array<uint64_t, kcOutk> m_ahashReaction;
};

const SOutcomeNames &OutcomeNames()
{
    static const SOutcomeNames s_names = [] {
        const char *const apszKind[kcOutk] = {
            "Damage", "Break",       "Kill",    "Stun",     "NoReaction",      "Deflected", "Bound",
            "Miss",   "PerfectMiss", "Blocked", "Reversed", "PerfectReversed", "Punished"};
        const char *const apszReaction[kcOutk] = {"Damaged", "Broken",         "killed", "", "",
                                                  "Deflect", "bind",           "",       "", "Block",
                                                  "Reverse", "PerfectReverse", "Punish"};
        SOutcomeNames names;
        for (int i = 0; i < kcOutk; ++i) {
            names.m_ahash[size_t(i)] = uint64_t(HashName(apszKind[i]));
            names.m_ahashReaction[size_t(i)] = *apszReaction[i] ? uint64_t(HashName(apszReaction[i])) : ~0ull;
        }
        return names;
    }();
    return s_names;
}

} // namespace

uint64_t OutcomeTypeHash(int32_t outk)
{
    return outk >= 0 && outk < kcOutk ? OutcomeNames().m_ahash[size_t(outk)] : ~0ull;
}

uint64_t OutcomeTypeHash2(int32_t outk)
{
    return outk >= 0 && outk < kcOutk ? OutcomeNames().m_ahashReaction[size_t(outk)] : ~0ull;
}
