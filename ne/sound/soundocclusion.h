#pragma once

class CSoundEmitterPos;

// The occlusion of a position from its probe's rays, in [0, 1]: nothing near (150) or far
// (3500); else, when the listener and the position are on the same side of an interior's walls,
// 0.65 of the median thickness of what each ray went through over the distance once that ratio
// passes 0.2; else by the materials the rays met first.
float OcclusionFromRays(const CSoundEmitterPos *ppos);
