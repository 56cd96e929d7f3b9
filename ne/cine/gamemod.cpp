#include "ne/cine/gamemod.h"

#include "ne/cine/slotheaps.h"
#include "ne/core/slotheap.h"
#include "ne/reflect/classrec.h"

namespace {

constexpr int32_t kcidGameMod = 629;
constexpr size_t kcbGameModSlot = 56; // the "CGameMod" slot heap's slot size

} // namespace

extern const uint32_t g_cbCGameMod = sizeof(CGameMod);
static_assert(sizeof(CGameMod) <= kcbGameModSlot, "a game mod fits its slot heap's slot");

void *CGameMod::operator new(size_t) noexcept
{
    return g_slotheapGameMod.PvAlloc();
}

void CGameMod::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapGameMod.Free(pv);
}

CGameMod::~CGameMod()
{
    SetFlags(FGAMEMOD_None);
}

const SClassRecord *CGameMod::PDescriptor() const
{
    return &g_aclassrec[kcidGameMod];
}

int32_t CGameMod::ClassId() const
{
    return kcidGameMod;
}

void CGameMod::SetFlags(uint32_t grf)
{
    // Each flag is the world lock of the same bit.
    m_lockset.SetLockFlags(uint8_t(grf));
}
