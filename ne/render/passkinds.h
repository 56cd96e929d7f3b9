#pragma once

#include "ne/core/bitset128.h"

#include <cstdint>

class CCommandContext;
class CRenderView;

// Pass kinds whose runs are split by the effect bits of the key, and pass kinds sorted by
// distance. Built before main, read-only afterwards.
extern const SBitSet128 g_passkEffectRuns;
extern const SBitSet128 g_passkDistanceSorted;

// A half-open range [first, end) of a render view's sorted keys, and where it is recorded.
struct SItemRun
{
    CCommandContext *pctx;
    CRenderView *pview;
    void *pvNull; // left null by the pass walk
    int32_t first;
    int32_t end;
};

// The mask under which sorted keys of a pass kind form runs drawn by one call.
uint64_t PassRunMask(int passk);
// Items one command context records for a pass kind before the range is split.
int PassChunkSize(int passk);
// The chunk size evened out over a range of cItem items.
int EvenedChunkSize(int cItem, int cChunk);
// Moves a split at run.first + offset to the edge of the run of equal masked keys holding it:
// past that run when it is the range's first run, else back to its start.
void MaskedRunEndFind(const SItemRun &run, int passk, int offset, int *piOut);
// Draws the range as runs of keys equal under the mask, one call per run; on return the run
// holds the last run drawn.
void DrawSortedItemRuns(SItemRun *prun, uint64_t mask);
// The terrain renderer's drawer of one recorded chunk.
void DrawSortedItemRunsCallback(SItemRun *prun);
