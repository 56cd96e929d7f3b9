#include "ne/file/packkind.h"

namespace {

// Parent of each kind; -1 for a root.
constexpr int8_t kaParent[kcPackKind] = {
    -1, -1, 18, 2,  2, -1, -1, -1, 2, 2, -1, -1, 2,  -1, -1, -1, -1, -1,
    14, -1, -1, -1, 2, 2,  3,  3,  2, 2, 2,  2,  -1, -1, 2,  2,  2,  -1,
};

// A cycle in the table would stop after one step per kind.
uint64_t Ancestors(int depth, int kind)
{
    const int parent = kaParent[kind];
    if (parent < 0 || depth > kcPackKind - 1)
        return 0;
    return Ancestors(depth + 1, parent) | (uint64_t(1) << parent);
}

} // namespace

uint64_t PackKindMask(int kind)
{
    static const struct SMasks
    {
        uint64_t a[kcPackKind];
        SMasks()
        {
            for (int i = 0; i < kcPackKind; ++i)
                a[i] = Ancestors(0, i);
        }
    } s_masks;
    return kind >= 0 && kind < kcPackKind ? s_masks.a[kind] : 0;
}
