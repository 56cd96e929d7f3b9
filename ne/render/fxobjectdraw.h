#pragma once

#include "ne/render/globset.h"

#include <cstdint>

class CFx;
struct SGlob;
struct SVec4;
struct SXform;

// The per-item values an object effect writes before it draws one item of a run.

// The transform from world space into the unit cube of the glob's box as the item places it,
// three rows of four: row j dotted with (p, 1) gives box coordinate j of world point p. A box
// without volume gives zeros.
void BoxMatrixOfItem(const SXform &xform, const SGlob &glob, float afl[12]);
// Two rows of four mapping box-plane coordinates (u, v, 0, 1) to world x and y.
void BoxAxesOfItem(const SXform &xform, const SGlob &glob, float afl[8]);
// The owner's z axis normalised; straight down when it has no length.
SVec4 UpAxisOfObject(const SVec4 &vecZ);
// The longest of the item's axes over the glob's scale; 0 for a glob without scale.
float ObjectScaleOfItem(const SXform &xform, const SGlob &glob);

// The stencil reference and write mask of an item drawn with a technique that writes stencil;
// fCutsceneMarked: the object is left out of a playing cut-scene.
struct SItemStencil
{
    uint8_t bRef;
    uint8_t bWriteMask;
};
SItemStencil StencilOfItem(const CFx &fx, const SGlob &glob, const CGlobSet::SGlobSlot &slot, const CGlobSet &inst,
                           bool fCutsceneMarked);

// One shell of a shell-drawn item: the values its shell parameters receive.
struct SShellStep
{
    float flBase;
    float flPower;
};
// The shells of an item with shell count G, scale c and exponent p, in drawing order (technique
// kind 16 upwards, the others downwards), at least one; returns how many were written, at most
// cMax.
int ShellSteps(int32_t techk, float G, float c, float p, SShellStep *astep, int cMax);
// The fade of the outer shells: 0 up to four shells, 1 from eight.
float ShellFade(float G);
