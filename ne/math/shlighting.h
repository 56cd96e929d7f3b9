#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"

// Numeric helpers of the spherical-harmonic lighting and the ambient probes.

// The coefficients a ringing window acts on: band 0 (one), band 1 (three), band 2 (five).
struct SShBands
{
    float afl[9];

    // Scales the band-1 and band-2 coefficients by the window at x into *pOut (band 0 is not
    // written); the windowed middle coefficient of band 2.
    float ApplyWindow(float x, SShBands *pOut) const;
    // The same in place.
    float ApplyWindow(float x);
};

// The window factor of a band: (sin t / t)^4 with t widening with x; 1 at x = 0.
float ShWindowFactor(float x, float band);
// Packs nine coefficients per colour channel (entry 3k + c is coefficient k of channel c) into
// seven vectors for the shaders; w becomes the fourth lane of the last.
void PackSh9Rgb(const float *aflIn /* [27] */, float w, SVec4 *aOut /* [7] */);
// Rec. 709 luminance of the packed colour rows: three vectors.
void LuminanceOfColorRows(const SVec4 *aPacked /* [7] */, SVec4 *aOut /* [3] */);

// Solid angles of the texels of one quadrant of a cube face, filled once by the environment
// renderer.
struct SCubeSolidAngleTable
{
    SCubeSolidAngleTable() = default;
    ~SCubeSolidAngleTable() { m_adbl.FreeHeapBuffer(); }
    SCubeSolidAngleTable(const SCubeSolidAngleTable &) = delete;
    SCubeSolidAngleTable &operator=(const SCubeSolidAngleTable &) = delete;

    CAry<double> m_adbl{MEMK_RenderMisc}; // (N/2)^2 entries, row i column j at i * N/2 + j
    int32_t m_cFace = 0;                  // face size N in texels
};

// Fills the table for faces of cFace texels, from the face edge toward its centre; returns the
// texel step -2 / cFace in face coordinates.
double BuildCubeTexelSolidAngles(SCubeSolidAngleTable &table, int cFace);
