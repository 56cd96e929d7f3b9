#include "ne/render/passkinds.h"

#include "ne/render/commandcontext.h"
#include "ne/render/renderview.h"

namespace {

constexpr uint64_t kmaskRunEffect = 0x7fff0000;
constexpr uint64_t kmaskRunDistance = 0xffff0000;
constexpr uint64_t kmaskRunDefault = 0xffff800000000000; // the top 17 bits
constexpr uint64_t kmaskRunTerrain = 0xffff800000000000;

constexpr SBitSet128 BitSetOf(std::initializer_list<int> apassk)
{
    SBitSet128 set = {};
    for (int passk : apassk)
        set.Set(passk);
    return set;
}

} // namespace

constinit const SBitSet128 g_passkEffectRuns = BitSetOf({5, 36, 58, 59, 60, 61, 62, 63, 64, 65});
constinit const SBitSet128 g_passkDistanceSorted = BitSetOf({32, 37, 41, 43});

uint64_t PassRunMask(int passk)
{
    if (g_passkEffectRuns.FIsSet(passk))
        return kmaskRunEffect;
    if (g_passkDistanceSorted.FIsSet(passk))
        return kmaskRunDistance;
    return kmaskRunDefault;
}

int PassChunkSize(int passk)
{
    switch (passk) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 66:
        return 350;
    case 37:
    case 41:
        return 200;
    case 46:
    case 47:
    case 54:
        return 2000;
    default:
        return 1000;
    }
}

int EvenedChunkSize(int cItem, int cChunk)
{
    if (cItem <= cChunk)
        return cChunk;
    return cItem / ((cItem - 1) / cChunk + 1) + 1;
}

void MaskedRunEndFind(const SItemRun &run, int passk, int offset, int *piOut)
{
    const uint64_t mask = PassRunMask(passk);
    const uint64_t *akey = run.pview->m_akey;
    const int first = run.first;
    const uint64_t key = akey[first + offset] & mask;
    if (key == (akey[first] & mask)) {
        int j = offset + 1;
        while (j != run.end - first && (akey[first + j] & mask) == key)
            ++j;
        *piOut = first + j;
        return;
    }
    int j = offset - 1;
    while (j != 0 && (akey[first + j] & mask) == key)
        --j;
    *piOut = first + j + 1;
}

void DrawSortedItemRuns(SItemRun *prun, uint64_t mask)
{
    const uint64_t *akey = prun->pview->m_akey;
    const int end = prun->end;
    int i = prun->first;
    while (i < end) {
        int n = 1;
        while (i + n < end && (akey[i + n] & mask) == (akey[i] & mask))
            ++n;
        prun->first = i;
        prun->end = i + n;
        prun->pctx->Record(GPUCMDK_DrawRun, prun->pview);
        prun->pctx->m_acmd.back().au[0] = uint64_t(i);
        prun->pctx->m_acmd.back().au[1] = uint64_t(i + n);
        i += n;
    }
}

void DrawSortedItemRunsCallback(SItemRun *prun)
{
    DrawSortedItemRuns(prun, kmaskRunTerrain);
}
