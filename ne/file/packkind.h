#pragma once

#include <cstdint>

// Pack kinds form a forest: each of the 36 kinds has at most one parent kind.
constexpr int kcPackKind = 36;

// The bits of the kind's parent, its parent's parent and so on up to a root (bit k for kind
// k); the kind's own bit is not included; 0 for a root or a kind outside the table.
uint64_t PackKindMask(int kind);
// The bits of every kind whose ancestors include this kind; 0 outside the table.
uint64_t PackKindDependMask(int kind);
// When a pack of the kind loads its texture and mesh manifest: 2 while a world's pack list
// is prepared, 1 once the pack's header is read, 0 and -1 never; -1 outside the table.
int PackKindManifestClass(int kind);
// The kind's name; null outside the table.
const char *PszPackKind(int kind);

// The decoder of a packed offset list: signed 16-bit words naming ascending byte offsets
// of a pack's offset space. A word 0..0x7FFF is base + 4 x word; 0xC000 | h sets the
// base to h x 131,072; 0x8000 | n gives n offsets (one for n = 0), each 8 past the last.
struct SPackOffsetList
{
    SPackOffsetList(const int16_t *pwFirst, const int16_t *pwEnd) : pwCursor(pwFirst), pwEnd(pwEnd) {}

    // The next offset, or -1 once the words are used up (or an offset would pass 2^31).
    int32_t Next();

    const int16_t *pwCursor;
    const int16_t *pwEnd;
    int32_t base = -1;
    int32_t last = -1;
    int32_t cRepeat = 0;
};
