#include "ne/boot/telemetrypath.h"

#include "ne/core/str.h"

#include <cstddef>
#include <cstdint>

namespace {

// The source texts travel XOR-ed with a position-dependent byte, terminator included, so the
// program's image holds no readable address.
constexpr uint8_t BScrambleKey(size_t ib)
{
    return uint8_t(0xa5u ^ uint8_t(ib * 29u + 11u));
}

template <size_t N> struct SScrambled
{
    uint8_t ab[N] = {};
};

template <size_t N> constexpr SScrambled<N> Scramble(const char (&sz)[N])
{
    SScrambled<N> scrambled;
    for (size_t ib = 0; ib < N; ++ib)
        scrambled.ab[ib] = uint8_t(uint8_t(sz[ib]) ^ BScrambleKey(ib));
    return scrambled;
}

// The game id, the sink's key id and its base address.
constexpr auto kGameId = Scramble("6d1f3a9e-2b47-4c80-9e15-a7c3f05b8d24");
constexpr auto kKeyId = Scramble("b3e8c271-5f0a-4d96-8b2e-1c74a9d0e6f5");
constexpr auto kBaseAddress = Scramble("https://qm-telem.invalid");
static_assert(sizeof(kGameId.ab) == 37 && sizeof(kKeyId.ab) == 37 && sizeof(kBaseAddress.ab) == 25);

template <size_t N> void Unscramble(const SScrambled<N> &scrambled, CStr *pstrOut)
{
    char asz[N];
    for (size_t ib = 0; ib < N; ++ib)
        asz[ib] = char(scrambled.ab[ib] ^ BScrambleKey(ib));
    asz[N - 1] = '\0';
    pstrOut->AssignSz(asz);
}

} // namespace

void BuildTelemetryPathParts(CStr *astrOut)
{
    CStr strGameId;
    CStr strBase;
    Unscramble(kGameId, &strGameId);
    Unscramble(kKeyId, &astrOut[0]);
    astrOut[1].AssignSz("");
    Unscramble(kBaseAddress, &strBase);

    const char *const apszPath[] = {"/games/", strGameId.Psz(), "/telemetry"};
    StrJoin(&astrOut[2], "", 3, apszPath);
    const char *const apszUrl[] = {strBase.Psz(), astrOut[2].Psz()};
    StrJoin(&astrOut[3], "", 2, apszUrl);
}
