#include "ne/horse/horse.h"

#include "ne/core/hashname.h"
#include "ne/core/ptrset.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

extern const uint32_t g_cbCHorse = sizeof(CHorse);

bool g_fHeroHorseIsLoaner = false;

namespace {

constexpr int32_t kcidHeroClaimant = 15;

} // namespace

void *PvCreateCHorse(void *pvArena)
{
    return PvCreateBasic<CHorse>(pvArena);
}

void DestroyCHorse(void *pv)
{
    DeleteVirtualObject(pv);
}

CHorse::~CHorse()
{
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_pstepClaimant), nullptr);
}

void CHorse::SetClaimant(CStep *pstepClaimant)
{
    if (pstepClaimant == m_pstepClaimant)
        return;
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_pstepClaimant), pstepClaimant);
    if (pstepClaimant) {
        m_fEverClaimed = 1;
        m_fClaimedByHero = pstepClaimant->ClassId() == kcidHeroClaimant ? 1 : 0;
    } else {
        m_fClaimedByHero = 0;
    }
}

uint64_t HorseNameForCoat(uint64_t hashCoat, bool fArrows)
{
    struct SCoat
    {
        uint64_t hashCoat;
        uint64_t hashPlain;
        uint64_t hashArrows;
    };
    static const SCoat s_acoat[] = {
        {uint64_t(HashName("black")), uint64_t(HashName("horse_hero_black")),
         uint64_t(HashName("horse_hero_black_arrows"))},
        {uint64_t(HashName("white")), uint64_t(HashName("horse_hero_white")),
         uint64_t(HashName("horse_hero_white_arrows"))},
        {uint64_t(HashName("dapple")), uint64_t(HashName("horse_hero_dapple")),
         uint64_t(HashName("horse_hero_dapple_arrows"))},
        {uint64_t(HashName("loaner")), 0xcfaae49b6d379635ull, 0xcfaae49b6d379635ull},
        {uint64_t(HashName("special")), 0xd8254c755097b409ull, 0xd9f7c42d12ec63faull},
        {uint64_t(HashName("new_game_plus")), uint64_t(HashName("horse_hero_ngp")),
         uint64_t(HashName("horse_hero_ngp_arrows"))},
        {0x002869e6bdf81c33ull, 0x3764b68922fa262cull, 0x3764b68922fa262cull},
    };
    for (const SCoat &coat : s_acoat) {
        if (coat.hashCoat == hashCoat)
            return fArrows ? coat.hashArrows : coat.hashPlain;
    }
    // Any other coat, in either variant, is the plain dapple horse.
    return uint64_t(HashName("horse_hero_dapple"));
}
