#pragma once

class CSo;

// The per-frame pass over the solid objects whose transform changed recently: their current
// transforms become the previous ones. Main thread, late in the frame.
void SaveObjectPrevTransforms();

// Membership of the transform-pass list; a walk of the pass survives members leaving under it.
void AppendToTransformPass(CSo *pso);
void UnlinkFromTransformPass(CSo *pso);
