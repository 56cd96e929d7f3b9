#pragma once

#include <cstdint>

class CSo;

// The per-frame pass over the solid objects whose transform changed recently: their current
// transforms become the previous ones. Main thread, late in the frame.
void SaveObjectPrevTransforms();

// Membership of the transform-pass list; a walk of the pass survives members leaving under it.
void AppendToTransformPass(CSo *pso);
void UnlinkFromTransformPass(CSo *pso);

// The scope a member's character is spawned in when it is placed at its role's slot: opened
// with the slot's value and closed once the spawn is done. Scopes do not nest; opening replaces
// the value.
void BeginTransformPass(uint32_t seed);
void ClearTransformPassList();
// Whether a scope is open, with its value.
bool FInTransformPassScope(uint32_t *pseed);
