#pragma once

#include "ne/math/fixedary.h"
#include "ne/math/vec.h"

// Blend weights of flinch reactions from the event's direction d in the reference object's
// frame. Slots of a rig's parameter table, main rig: 0 centre, 1 / 2 x <= 0 / x > 0,
// 3 / 4 z <= 0 / z > 0, 5 / 6 y <= 0 / y > 0; side rig: 1 / 2 the rest of the weight for
// x > 0 / x <= 0, 7 the side weight. aiParam maps each slot to the animation's parameter index;
// an index beyond the weight array is not written.

constexpr int kcFlinchParam = 8;
constexpr int kcFlinchMainWeight = 7;
constexpr int kcFlinchSideWeight = 4;

// Seven weights from the components of d and the centre 1 - (|x| + |y| + |z|), scaled to sum to
// 1 (a zero sum leaves them as they are).
void FlinchMainWeights(const SVec4 &d, const CFixedAry<int, kcFlinchParam> &aiParam,
                       CFixedAry<float, kcFlinchMainWeight> *pweights);
// Four weights: the side weight |d.y| when d.y lies on the mirrored side, and the rest of the
// weight on the x side; scaled to sum to 1 (a zero sum leaves them as they are).
void FlinchSideWeights(const SVec4 &d, bool fMirrored, const CFixedAry<int, kcFlinchParam> &aiParam,
                       CFixedAry<float, kcFlinchSideWeight> *pweights);
