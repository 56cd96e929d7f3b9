#pragma once

#include "ne/core/bitstream.h"

class CBitWriter;
class CTarget;

// Quantisation of target points and directions on the wire.
inline constexpr SQuantRange g_aquantTargetWorldPoint[3] = {
    {-200000.0f, 200000.0f, 20}, {-800000.0f, 800000.0f, 22}, {-1000.0f, 24000.0f, 15}};
inline constexpr SQuantRange g_aquantTargetLocalPoint[3] = {
    {-200.0f, 200.0f, 13}, {-200.0f, 200.0f, 13}, {-200.0f, 200.0f, 13}};
inline constexpr SQuantRange g_quantTargetDir = {-1.0f, 1.0f, 8};

// A target list holds at most this many targets on the wire (a 4-bit count).
constexpr int kcTargetListWireMax = 15;

// Appends the target in its compact network form: 4 bits of kind + 1 (0 for
// a null target), then the kind's payload.
void WriteTarget(CBitWriter &writer, const CTarget *ptarget);
