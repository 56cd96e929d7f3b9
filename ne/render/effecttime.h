#pragma once

// Seconds of animated-effect time on the frame clock's tick clocks 0, 1, 2 and 4, measured from
// a reference tick per clock that starts ten seconds before tick 0. A clock that ran backwards,
// or an effect time past 10,000 seconds, restarts that clock's effect time at 0 (precision of
// the shaders' f32 time). Any thread: the references are updated atomically.
float EffectTimeSeconds();
float EffectTimeSecondsClock1();
float EffectTimeSecondsClock2();
float EffectTimeSecondsClock4();
// Puts the references back where they start (tests).
void ResetEffectClocks();
