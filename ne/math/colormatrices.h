#pragma once

// The colour header's RGB gamut conversion pair. Rows act on RGB row vectors
// (rgb x M); every column sums to 1 so white stays white, and each matrix is
// the other's inverse. Read-only, any thread.
struct SColorMatrix3
{
    float m[3][3]; // [row][column]
};

inline constexpr SColorMatrix3 g_cmatGamutForward = {{{0.66512698f, -0.01354923f, 0.01832346f},
                                                      {0.34249660f, 0.93591326f, 0.08876183f},
                                                      {-0.00762356f, 0.07763596f, 0.89291471f}}};
inline constexpr SColorMatrix3 g_cmatGamutInverse = {{{1.49057245f, 0.02431689f, -0.03300524f},
                                                      {-0.55122602f, 1.06836641f, -0.09489125f},
                                                      {0.06065353f, -0.09268329f, 1.12789643f}}};

// A colour adjustment as a 3 x 4 matrix: row r dotted with (R, G, B, 1) gives channel r. The hue
// turns about the grey axis by hueDegrees, the distance from grey scales by 1 + saturation /
// 100 and the whole colour by 1 + value / 100; (0, 0, 0) is the identity. Any thread.
void BuildHsvColorMatrix(float amat[3][4], float hueDegrees, float saturationPercent, float valuePercent);
