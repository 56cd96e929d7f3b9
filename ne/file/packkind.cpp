#include "ne/file/packkind.h"

#include <cstdint>

namespace {

struct SPackKindRow
{
    const char *pszName;
    int8_t parent; // -1 for a root
    int8_t manifestClass;
};

constexpr SPackKindRow kakind[kcPackKind] = {
    {"Unlinked", -1, -1},
    {"TestWorld", -1, 2},
    {"Core", 18, -1},
    {"World", 2, 2},
    {"Block", 2, -1},
    {"Imposter", -1, -1},
    {"Heap", -1, 1},
    {"LangText", -1, 0},
    {"Character", 2, -1},
    {"Mission", 2, -1},
    {"Sound", -1, 0},
    {"Shaders", -1, 1},
    {"Hero", 2, -1},
    {"PolycutChunk", -1, -1},
    {"Story", -1, 2},
    {"SoundInit", -1, 0},
    {"EditorResource", -1, 1},
    {"HotSwap", -1, 1},
    {"CommonCore", 14, -1},
    {"Pulse", -1, 1},
    {"HeroFlavorTextures", -1, -1},
    {"LangAudio", -1, 0},
    {"Interior", 2, -1},
    {"Resource", 2, -1},
    {"SmallTerrainNode", 3, -1},
    {"LargeTerrainNode", 3, -1},
    {"City", 2, -1},
    {"Village", 2, -1},
    {"Landmark", 2, -1},
    {"MissionWorld", 2, -1},
    {"EditorResourceSingle", -1, 1},
    {"Downloaded", -1, -1},
    {"GoldMission", 2, -1},
    {"SilverMission", 2, -1},
    {"SagewindMission", 2, -1},
    {"SoundMode", -1, 0},
};

constexpr int kcbOffsetStep = 4;
constexpr int kcbOffsetRun = 8;
constexpr int kShiftBase = 17;

// A cycle in the table would stop after one step per kind.
uint64_t Ancestors(int depth, int kind)
{
    const int parent = kakind[kind].parent;
    if (parent < 0 || depth > kcPackKind - 1)
        return 0;
    return Ancestors(depth + 1, parent) | (uint64_t(1) << parent);
}

bool FInTable(int kind)
{
    return kind >= 0 && kind < kcPackKind;
}

struct SMasks
{
    uint64_t aAncestor[kcPackKind];
    uint64_t aDescendant[kcPackKind] = {};

    SMasks()
    {
        for (int i = 0; i < kcPackKind; ++i)
            aAncestor[i] = Ancestors(0, i);
        for (int i = 0; i < kcPackKind; ++i) {
            for (int k = 0; k < kcPackKind; ++k) {
                if (aAncestor[i] & (uint64_t(1) << k))
                    aDescendant[k] |= uint64_t(1) << i;
            }
        }
    }
};

const SMasks &Masks()
{
    static const SMasks s_masks;
    return s_masks;
}

} // namespace

uint64_t PackKindMask(int kind)
{
    return FInTable(kind) ? Masks().aAncestor[kind] : 0;
}

uint64_t PackKindDependMask(int kind)
{
    return FInTable(kind) ? Masks().aDescendant[kind] : 0;
}

int PackKindManifestClass(int kind)
{
    return FInTable(kind) ? kakind[kind].manifestClass : -1;
}

const char *PszPackKind(int kind)
{
    return FInTable(kind) ? kakind[kind].pszName : nullptr;
}

int32_t SPackOffsetList::Next()
{
    int64_t offset;
    if (cRepeat > 0) {
        --cRepeat;
        offset = int64_t(last) + kcbOffsetRun;
    } else {
        for (;;) {
            if (pwCursor >= pwEnd)
                return -1;
            const int16_t w = *pwCursor++;
            if (w >= 0) {
                offset = int64_t(base) + kcbOffsetStep * int64_t(w);
                break;
            }
            if (w & 0x4000) {
                base = int32_t((w & 0x3FFF) << kShiftBase);
                continue;
            }
            cRepeat = (w & 0x3FFF) - 1;
            offset = int64_t(last) + kcbOffsetRun;
            break;
        }
    }
    if (offset > INT32_MAX) {
        pwCursor = pwEnd;
        cRepeat = 0;
        return -1;
    }
    last = int32_t(offset);
    return last;
}
