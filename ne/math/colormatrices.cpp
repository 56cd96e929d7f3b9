#include "ne/math/colormatrices.h"

#include <cmath>

void BuildHsvColorMatrix(float amat[3][4], float hueDegrees, float saturationPercent, float valuePercent)
{
    // Rotation about the unit grey axis k: cos I + sin [k]x + (1 - cos) k k^T, with k k^T a
    // third in every entry.
    const double ang = double(hueDegrees) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(ang);
    const double s = std::sin(ang) / std::sqrt(3.0);
    const double t = (1.0 - c) / 3.0;
    const double arot[3][3] = {{c + t, t - s, t + s}, {t + s, c + t, t - s}, {t - s, t + s, c + t}};
    // Saturation keeps the grey part (the mean) and scales the rest.
    const double sat = 1.0 + double(saturationPercent) / 100.0;
    const double val = 1.0 + double(valuePercent) / 100.0;
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            double v = 0.0;
            for (int m = 0; m < 3; ++m)
                v += (sat * (r == m ? 1.0 : 0.0) + (1.0 - sat) / 3.0) * arot[m][k];
            amat[r][k] = float(val * v);
        }
        amat[r][3] = 0.0f;
    }
}
