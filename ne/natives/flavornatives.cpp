// The member natives of solid objects' flavors. Each block holds the result at 0 (when there is
// one), then the parameters at their aligned offsets. Main thread.

#include "ne/natives/nativeblock.h"
#include "ne/object/so.h"

#include <cstdint>
#include <vector>

namespace {

using NativeBlock::Put;
using NativeBlock::Val;

CSo *PSoOf(CBasic *pbasic)
{
    CLo *plo = PLoFromBasic(pbasic);
    return FIsSo(plo) ? static_cast<CSo *>(plo) : nullptr;
}

} // namespace

// FLAVOR_BY_DIFFICULTY (four OIDs at 0, 8, 16, 24)
void SoFlavorByDifficultyNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const uint64_t aid[4] = {Val<uint64_t>(pb), Val<uint64_t>(pb + 8), Val<uint64_t>(pb + 16),
                             Val<uint64_t>(pb + 24)};
    if (CSo *pso = PSoOf(pbasic))
        pso->ApplyFlavorByDifficulty(aid);
}

// FLAVOR_FAMILY_BY_DIFFICULTY (four OIDs at 0, 8, 16, 24)
void SoFlavorFamilyByDifficultyNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const uint64_t ahash[4] = {Val<uint64_t>(pb), Val<uint64_t>(pb + 8), Val<uint64_t>(pb + 16),
                               Val<uint64_t>(pb + 24)};
    if (CSo *pso = PSoOf(pbasic))
        pso->ApplyFlavorFamilyByDifficulty(ahash);
}

// FLAVOR_WITH_CONSTRAINED_ANCESTRY (oidflavor: OID at 0, ancestry: list of OID at 8)
void SoFlavorWithConstrainedAncestryNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const SListView<uint64_t> ancestry = NativeBlock::List<uint64_t>(pb + 8);
    if (CSo *pso = PSoOf(pbasic))
        pso->ApplyFlavorConstrained(Val<uint64_t>(pb), ancestry.m_a, ancestry.m_c);
}

// HAS_FLAVOR_ANCESTOR (oidflavor: OID at 8) -> bool
void SoHasFlavorAncestorNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    CSo *pso = PSoOf(pbasic);
    Put<bool>(pb, pso && pso->FHasFlavorAncestor(Val<uint64_t>(pb + 8)));
}
