#include "ne/input/buttonkindsets.h"

#include <initializer_list>

// The masks are united from the groups below in this order, each group
// complete before the mask that takes it in.

namespace {

SBitSet128 MaskFromBits(std::initializer_list<int> abit)
{
    SBitSet128 mask = {};
    for (int bit : abit)
        mask.Set(bit);
    return mask;
}

SBitSet128 MaskFromRange(int bitFirst, int bitLast)
{
    SBitSet128 mask = {};
    for (int bit = bitFirst; bit <= bitLast; ++bit)
        mask.Set(bit);
    return mask;
}

SBitSet128 MaskUnion(std::initializer_list<SBitSet128> amask)
{
    SBitSet128 mask = {};
    for (const SBitSet128 &part : amask)
        mask.Or(part);
    return mask;
}

const SBitSet128 s_maskDpad = MaskFromBits({1, 2, 3, 4});
const SBitSet128 s_maskFace = MaskFromBits({5, 6, 7, 8});
const SBitSet128 s_maskShoulders = MaskFromBits({9, 10, 11, 12});
constexpr int s_fbtnOptions = 13;
const SBitSet128 s_maskStickClicks = MaskFromBits({14, 15});
const SBitSet128 s_maskTouch = MaskFromBits({16, 17, 18});
const SBitSet128 s_maskMotion = MaskFromBits({19, 20});
const SBitSet128 s_maskShakeSnap = MaskFromBits({21, 22, 23});

constexpr int s_fbtnGameActionFirst = 24;
constexpr int s_fbtnGameActionLast = 83;

} // namespace

const SBitSet128 g_fbtnmaskPadActivity = MaskUnion(
    {s_maskDpad, s_maskFace, s_maskShoulders, MaskFromBits({s_fbtnOptions}), s_maskStickClicks, s_maskTouch});
const SBitSet128 g_fbtnmaskPadButtons = MaskUnion({s_maskMotion, g_fbtnmaskPadActivity, s_maskShakeSnap});
const SBitSet128 g_fbtnmaskGameKeyboardActions = MaskFromRange(s_fbtnGameActionFirst, s_fbtnGameActionLast);
