#pragma once

#include "ne/core/bitstream.h"
#include "ne/core/quantranges.h"

class CBitWriter;
class CTarget;

// Quantisation of target points and directions on the wire: world points use the wide precise
// range, local points the small range.
inline constexpr const SQuantRange (&g_aquantTargetWorldPoint)[3] = g_aquantWidePreciseRange;
inline constexpr const SQuantRange (&g_aquantTargetLocalPoint)[3] = g_aquantSmallRange;
inline constexpr SQuantRange g_quantTargetDir = {-1.0f, 1.0f, 8};

// A target list holds at most this many targets on the wire (a 4-bit count).
constexpr int kcTargetListWireMax = 15;

// Appends the target in its compact network form: 4 bits of kind + 1 (0 for
// a null target), then the kind's payload.
void WriteTarget(CBitWriter &writer, const CTarget *ptarget);
