#pragma once

#include <cstdint>

struct CIsaac;
class CPackTicket;
class CShaderLibrary;

// Start-up phase 2: the engine's global textures and the shader pack with the engine's effects.
// False ends start-up.
bool InitRenderShaders();

// Steers the shader pack "all_shaders" towards residency while the library wants it, towards
// release while not: makes, retargets or keeps the ticket. Main thread.
void RequestShaderPack(CShaderLibrary *plib);
// The completion of the library's shader-pack ticket: a failed ticket drops the wish, a pack left
// with nothing resident is let go with the engine's clear technique, and anything but success
// asks again.
void OnShaderPackState(CPackTicket *pticket, void *pvLibrary);
// The engine's 1x1 colour and volume textures (entries 75-86), each replacing what its entry
// held.
void CreateEngineTextures(CShaderLibrary *plib);
// The permutation noise and dither textures (entries 87-89), from the generator.
void CreateNoiseTextures(CShaderLibrary *plib, CIsaac *pisaac);

// Finds every technique the engine's own passes draw with and keeps it in its member or entry of
// the library; a missing effect or technique leaves null. The program references are made and
// resolved once. Main thread, with the shader pack linked.
void BindEngineShaders(CShaderLibrary *plib);

// The permutation noise: byte i = i mod 255, then each byte but the last swapped with one at or
// after it, chosen by the generator's next value.
void FillPermutationNoise(uint8_t *pb, uint32_t cb, CIsaac *pisaac);

// The 4x4 ordered-dither matrix, row by row.
extern const uint8_t g_abDither4x4[16];
// Twelve triangles over the eight corners of a box.
extern const uint16_t g_aiCubeIndex[36];
