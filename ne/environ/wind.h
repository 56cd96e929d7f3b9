#pragma once

#include "ne/math/vec.h"

// The world's wind field: a base direction and speed from the frame's render parameters,
// modulated by two scrolling gust maps. The state lives in the time-of-day object. UpdateWind
// runs on the main thread; the point queries read the state and may be called from the
// frame's jobs between updates.

// Per frame, after the lights: scrolls the gust maps on the effects clock.
void UpdateWind();

// (dx s, dy s, WindZVelocity, 0) with s the gusting speed at the point.
SVec4 ComputeWindAtPoint(const SVec4 &pos);
// The same with the high-frequency gusts added; the speed never drops below 0.
SVec4 ComputeWindGustAtPoint(const SVec4 &pos);
// (dx, dy, 0, 0) x WindSpeed, no gusts.
SVec4 ComputeWindVector();
// The two point queries on the previous frame's wind state.
SVec4 ComputePrevWindAtPoint(const SVec4 &pos);
SVec4 ComputePrevWindGustAtPoint(const SVec4 &pos);
// The low-frequency gust speed at a point from the base speed.
float GustSpeedAtPoint(const SVec4 &pos, float speed);
float PrevGustSpeedAtPoint(const SVec4 &pos, float speed);
