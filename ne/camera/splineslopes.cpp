#include "ne/camera/splineslopes.h"

#include <cstddef>
#include <vector>

void SolveSplineSlopes(int ckey, SHermiteKeyFloat *akey)
{
    if (ckey < 2)
        return;
    // The tridiagonal system of the slopes m: sub-diagonal a, diagonal b, super-diagonal c,
    // right side d; solved by forward elimination and back substitution.
    const int n = ckey;
    std::vector<double> a(size_t(n), 0.0), b(size_t(n), 0.0), c(size_t(n), 0.0), d(size_t(n), 0.0);
    const auto h = [akey](int k) { return double(akey[k + 1].m_g) - double(akey[k].m_g); };
    const auto dy = [akey](int k) { return double(akey[k + 1].m_t) - double(akey[k].m_t); };
    if (akey[0].m_grfbzkt & kgrfbzktOut) {
        b[0] = 1.0;
        d[0] = akey[0].m_dtout;
    } else {
        b[0] = 2.0;
        c[0] = 1.0;
        d[0] = 3.0 * dy(0) / h(0);
    }
    for (int k = 1; k < n - 1; ++k) {
        const double rPrev = 1.0 / h(k - 1), rNext = 1.0 / h(k);
        a[size_t(k)] = rPrev;
        b[size_t(k)] = 2.0 * (rPrev + rNext);
        c[size_t(k)] = rNext;
        d[size_t(k)] = 3.0 * (dy(k - 1) * rPrev * rPrev + dy(k) * rNext * rNext);
    }
    if (akey[n - 1].m_grfbzkt & kgrfbzktIn) {
        b[size_t(n - 1)] = 1.0;
        d[size_t(n - 1)] = akey[n - 1].m_dtin;
    } else {
        a[size_t(n - 1)] = 1.0;
        b[size_t(n - 1)] = 2.0;
        d[size_t(n - 1)] = 3.0 * dy(n - 2) / h(n - 2);
    }
    for (size_t k = 1; k < size_t(n); ++k) {
        const double w = a[k] / b[k - 1];
        b[k] -= w * c[k - 1];
        d[k] -= w * d[k - 1];
    }
    std::vector<double> m(static_cast<size_t>(n));
    m[size_t(n - 1)] = d[size_t(n - 1)] / b[size_t(n - 1)];
    for (int k = n - 2; k >= 0; --k)
        m[size_t(k)] = (d[size_t(k)] - c[size_t(k)] * m[size_t(k + 1)]) / b[size_t(k)];
    if (!(akey[0].m_grfbzkt & kgrfbzktOut))
        akey[0].m_dtout = float(m[0]);
    for (int k = 1; k < n - 1; ++k) {
        akey[k].m_dtin = float(m[size_t(k)]);
        akey[k].m_dtout = float(m[size_t(k)]);
    }
    if (!(akey[n - 1].m_grfbzkt & kgrfbzktIn))
        akey[n - 1].m_dtin = float(m[size_t(n - 1)]);
}
