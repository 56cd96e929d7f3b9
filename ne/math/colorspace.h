#pragma once

struct SVec4;
struct SXform;

// CIE 1931 xy chromaticities of an RGB colour space's primaries and white.
struct SChromaticities
{
    float fRedX, fRedY;
    float fGreenX, fGreenY;
    float fBlueX, fBlueY;
    float fWhiteX, fWhiteY;
};
static_assert(sizeof(SChromaticities) == 32);

// Colour matrices act on row vectors: [R G B 1] x M = [X Y Z 1]; rows 0..2
// have w = 0 and row 3 is (0, 0, 0, 1).

// Rows are the XYZ of the full-intensity primaries, scaled so that white has
// Y = 1. False (and the identity) for degenerate chromaticities: collinear
// primaries or a white with y = 0.
bool RgbToXyzMatrix(SXform &out, const SChromaticities &chroma);
// Bradford adaptation of XYZ row vectors from the source to the destination
// white (x and y in lanes x and y). False (and the identity) when a white has
// y = 0 or no cone response.
bool ChromaticAdaptationMatrix(SXform &out, const SVec4 &whiteSrc, const SVec4 &whiteDst);
