#include "ne/natives/nativeblock.h"
#include "ne/object/volume.h"
#include "ne/world/roster.h"
#include "ne/world/rostermod.h"

#include <cstdint>

// The natives of CRoster. Main thread.

namespace {

using NativeBlock::Put;
using NativeBlock::Val;

CRoster *PRoster(CBasic *pbasic)
{
    return static_cast<CRoster *>(pbasic);
}

} // namespace

// CREATE_ROSTER_MOD (all optional: enable_abilities at 8, disable_abilities at 12, trait_extra at
// 16, combatant_kind at 20, enemy_rosters at 24, combat_support_volume at 32, herelk at 40,
// buddylk at 44, mount_source at 48, training_tags at 56) -> CRosterMod at 0. An omitted
// argument takes its unset value.
void RosterCreateRosterModNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    const struct
    {
        int off;
        int32_t nUnset;
    } aint[] = {{8, 0}, {12, 0}, {16, -1}, {20, -1}, {40, -1}, {44, -1}};
    const int aiArg[] = {0, 1, 2, 3, 6, 7};
    for (int i = 0; i < 6; ++i) {
        if (!(grfSupplied & (1u << aiArg[i])))
            Put<int32_t>(pb + aint[i].off, aint[i].nUnset);
    }
    auto pointerArg = [&](int iArg, int off) {
        return (grfSupplied & (1u << iArg)) ? Val<void *>(pb + off) : nullptr;
    };
    const auto *plistEnemy = static_cast<const CSpliceList *>(pointerArg(4, 24));
    auto *pvolume = static_cast<CBasic *>(pointerArg(5, 32));
    auto *pmount = static_cast<CBasic *>(pointerArg(8, 48));
    const auto *plistTags = static_cast<const CSpliceList *>(pointerArg(9, 56));
    CRosterMod *pmod = nullptr;
    CreateRosterMod(PRoster(pbasic), &pmod, Val<int32_t>(pb + 8), Val<int32_t>(pb + 12),
                    Val<int32_t>(pb + 16), Val<int32_t>(pb + 20), plistEnemy,
                    PVolume(static_cast<CLo *>(pvolume)), Val<int32_t>(pb + 40), Val<int32_t>(pb + 44),
                    PRosterOf(pmount), plistTags, kpriRosterModScript);
    NativeBlock::StoreObjectCounted(pb, pmod);
}

// FORCE_DETACH_ROSTER_ROLE (rostrole: CRosterRole at 8)
void RosterForceDetachRoleNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    PRoster(pbasic)->ForceDetachRole(Val<CRosterRole *>(pb + 8));
}
