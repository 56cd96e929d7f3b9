#pragma once

// The frame step of the material contact sounds and effects: once per frame in
// the sound slot of the engine's frame, before the sound manager's update.
// Main thread.
void UpdateContactEffects();
// Empties the table of material contact effects (a world is unloaded).
void ContactEffectsClear();
