#include "ne/object/netrole.h"

namespace {

constexpr int kcRole = knetroleMax - knetroleMin + 1;

constexpr bool kafAuthority[kcRole] = {true, true, false, true, false, true};

// Rows the actor's role, columns the target's, both from -1.
constexpr bool kaafAllows[kcRole][kcRole] = {
    {true, true, true, true, true, true},    // -1
    {true, true, false, true, false, true},  // 0
    {true, true, false, false, false, true}, // 1
    {true, true, true, true, false, true},   // 2
    {true, true, false, false, false, true}, // 3
    {true, true, true, true, false, true},   // 4
};

bool FRoleInRange(int role)
{
    return role >= knetroleMin && role <= knetroleMax;
}

} // namespace

bool FNetRoleHasAuthority(int role)
{
    return FRoleInRange(role) && kafAuthority[role - knetroleMin];
}

bool FNetRoleAllows(int roleActor, int roleTarget)
{
    return FRoleInRange(roleActor) && FRoleInRange(roleTarget) &&
           kaafAllows[roleActor - knetroleMin][roleTarget - knetroleMin];
}
