#include "ne/math/minimize.h"

#include "ne/core/allocstack.h"
#include "ne/core/heap.h"
#include "ne/math/scalar.h"

#include <cmath>

namespace {

constexpr float s_flGolden = 1.618034f;
constexpr float s_flGoldenSection = 0.38197f;
constexpr float s_flBracketWidth = 1e-4f;
// Bounds each phase of the line search: a cost that keeps falling or an
// infinite gap must not hang the caller.
constexpr int s_cGoldenStepMax = 512;
constexpr int s_cCostLexMax = 16;
constexpr float s_flSpreadGuard = 1e-5f;

struct SCostLex
{
    float a[s_cCostLexMax];
};

// Bracketing and golden-section search shared by both flavours; fnLess(a, b)
// says a is below b.
template <class TCost, class FnEval, class FnLess>
void GoldenSearch(FnEval fnEval, FnLess fnLess, float x, float d, float &xMin, TCost &costMin)
{
    d = std::fabs(d);
    float xLo = x - d, xMid = x, xHi = x + d;
    float gapLo = d, gapHi = d;
    TCost costLo, costMid, costHi;
    fnEval(xLo, costLo);
    fnEval(xMid, costMid);
    fnEval(xHi, costHi);

    // Walks the centre downhill toward one side while that side is lower,
    // the gap on that side growing by the golden ratio at each step.
    auto extend = [&](float &xSide, TCost &costSide, float &gapSide, float &xOther, TCost &costOther,
                      float &gapOther, float sign) {
        for (int i = 0; i < s_cGoldenStepMax && fnLess(costSide, costMid); ++i) {
            xOther = xMid;
            costOther = costMid;
            xMid = xSide;
            costMid = costSide;
            gapOther = gapSide;
            gapSide *= s_flGolden;
            xSide = xMid + sign * gapSide;
            fnEval(xSide, costSide);
        }
    };
    extend(xLo, costLo, gapLo, xHi, costHi, gapHi, -1.0f);
    extend(xHi, costHi, gapHi, xLo, costLo, gapLo, 1.0f);

    TCost costProbe;
    for (int i = 0; i < s_cGoldenStepMax; ++i) {
        const float scale = std::fabs(xMid) > 1.0f ? std::fabs(xMid) : 1.0f;
        if (!((gapLo + gapHi) / scale >= s_flBracketWidth))
            break;
        const bool fUp = gapHi >= gapLo;
        const float dProbe = (fUp ? gapHi : gapLo) * s_flGoldenSection;
        const float xProbe = fUp ? xMid + dProbe : xMid - dProbe;
        fnEval(xProbe, costProbe);
        if (!fnLess(costProbe, costMid)) {
            (fUp ? gapHi : gapLo) = dProbe;
            continue;
        }
        // The probe is the new centre; the old centre bounds the side it came from.
        xMid = xProbe;
        costMid = costProbe;
        if (fUp) {
            gapHi -= dProbe;
            gapLo = dProbe;
        } else {
            gapLo -= dProbe;
            gapHi = dProbe;
        }
    }
    xMin = xMid;
    costMin = costMid;
}

} // namespace

void CSampledFunc::GoldenSectionMinimize(CSampledFunc &cost, float x, float d, float *pxMin, float *pCost)
{
    float xMin, costMin;
    GoldenSearch<float>([&](float t, float &c) { c = cost.Eval(t); }, [](float a, float b) { return a < b; },
                        x, d, xMin, costMin);
    if (pxMin)
        *pxMin = xMin;
    if (pCost)
        *pCost = costMin;
}

bool CSampledFunc::RefineBracket(CSampledFuncLex &cost, int count, float x, float d, float *pxMin,
                                 float *aCostOut)
{
    if (count < 1 || count > s_cCostLexMax)
        return false;
    float xMin;
    SCostLex costMin;
    GoldenSearch<SCostLex>(
        [&](float t, SCostLex &c) { cost.Eval(t, c.a); },
        [count](const SCostLex &a, const SCostLex &b) { return CompareFloatArrays(count, a.a, b.a) < 0; }, x,
        d, xMin, costMin);
    if (pxMin)
        *pxMin = xMin;
    if (aCostOut) {
        for (int k = 0; k < count; ++k)
            aCostOut[k] = costMin.a[k];
    }
    return true;
}

void CSimplex::EvalRow(float *aRow)
{
    if (m_pcostLex)
        m_pcostLex->Eval(aRow, aRow + m_n);
    else
        aRow[m_n] = m_pcost->Eval(aRow);
}

bool CSimplex::FLess(const float *aCostA, const float *aCostB) const
{
    if (m_pcostLex)
        return CompareFloatArrays(m_count, aCostA, aCostB) < 0;
    return aCostA[0] < aCostB[0];
}

void CSimplex::Order()
{
    const int n = m_n;
    m_iBest = 0;
    if (FLess(PRow(1) + n, PRow(0) + n)) {
        m_iWorst = 0;
        m_iSecond = 1;
    } else {
        m_iWorst = 1;
        m_iSecond = 0;
    }
    for (int i = 0; i <= n; ++i) {
        const float *aCost = PRow(i) + n;
        if (!FLess(PRow(m_iBest) + n, aCost))
            m_iBest = i;
        if (FLess(PRow(m_iWorst) + n, aCost)) {
            m_iSecond = m_iWorst;
            m_iWorst = i;
        } else if (i != m_iWorst && FLess(PRow(m_iSecond) + n, aCost)) {
            m_iSecond = i;
        }
    }
}

// Relative spread of the worst and best costs, summed over components.
float CSimplex::Spread()
{
    const float *aHi = PRow(m_iWorst) + m_n;
    const float *aLo = PRow(m_iBest) + m_n;
    float spread = 0.0f;
    for (int k = 0; k < m_count; ++k)
        spread +=
            2.0f * std::fabs(aHi[k] - aLo[k]) / (std::fabs(aHi[k]) + std::fabs(aLo[k]) + s_flSpreadGuard);
    return spread;
}

void CSimplex::BuildTrial(float factor)
{
    const int n = m_n;
    for (int j = 0; j < n; ++j) {
        float sum = 0.0f;
        for (int i = 0; i <= n; ++i)
            sum += PRow(i)[j];
        m_aSum[j] = sum;
    }
    const float f1 = (1.0f - factor) / float(n);
    const float *aWorst = PRow(m_iWorst);
    for (int j = 0; j < n; ++j)
        m_aTrial[j] = f1 * m_aSum[j] + (factor - f1) * aWorst[j];
    EvalRow(m_aTrial);
}

bool CSimplex::FReplaceWorstIfLower()
{
    float *aWorst = PRow(m_iWorst);
    if (!FLess(m_aTrial + m_n, aWorst + m_n))
        return false;
    for (int j = 0; j < m_cCol; ++j)
        aWorst[j] = m_aTrial[j];
    return true;
}

float CSimplex::TryPoint(float factor)
{
    BuildTrial(factor);
    FReplaceWorstIfLower();
    return m_aTrial[m_n];
}

bool CSimplex::TryPointLex(float factor)
{
    BuildTrial(factor);
    return FReplaceWorstIfLower();
}

void CSimplex::ShrinkLex(float factor)
{
    const float *aBest = PRow(m_iBest);
    for (int i = 0; i <= m_n; ++i) {
        if (i == m_iBest)
            continue;
        float *aRow = PRow(i);
        for (int j = 0; j < m_n; ++j)
            aRow[j] = aBest[j] + (aRow[j] - aBest[j]) * factor;
        EvalRow(aRow);
    }
}

void CSimplex::Run(float tolerance, int cIterMax, float *aPointOut, float *aCostOut)
{
    constexpr float kReflect = -1.0f;
    constexpr float kExpand = 2.0f;
    constexpr float kContract = 0.5f;
    const int n = m_n;
    // Without variables the single row is the answer.
    for (int iter = 0; n > 0;) {
        Order();
        if (Spread() < tolerance || ++iter >= cIterMax)
            break;
        if (m_pcostLex) {
            TryPointLex(kReflect);
            if (!FLess(PRow(m_iBest) + n, m_aTrial + n)) {
                TryPointLex(kExpand);
            } else if (!FLess(m_aTrial + n, PRow(m_iSecond) + n)) {
                if (!TryPointLex(kContract))
                    ShrinkLex(kContract);
            }
            continue;
        }
        const float costTry = TryPoint(kReflect);
        if (costTry <= PRow(m_iBest)[n]) {
            TryPoint(kExpand);
        } else if (costTry >= PRow(m_iSecond)[n]) {
            const float costSave = PRow(m_iWorst)[n];
            if (TryPoint(kContract) >= costSave)
                ShrinkLex(kContract);
        }
    }
    const float *aBest = PRow(m_iBest);
    if (aPointOut) {
        for (int j = 0; j < n; ++j)
            aPointOut[j] = aBest[j];
    }
    if (aCostOut) {
        for (int k = 0; k < m_count; ++k)
            aCostOut[k] = aBest[n + k];
    }
}

void CSimplex::Search(const float *aStart, const float *aStep, float tolerance, int cIterMax,
                      float *aPointOut, float *aCostOut)
{
    if (m_n < 0)
        m_n = 0;
    const int n = m_n;
    m_cCol = n + m_count;
    CAllocStackFrame frame;
    CAllocStack *pstack = frame.PStack();
    const int cFloat = (n + 1) * m_cCol + n + m_cCol;
    m_aRow = static_cast<float *>(PvAllocFrom(uint64_t(cFloat) * sizeof(float), pstack));
    m_aSum = m_aRow + (n + 1) * m_cCol;
    m_aTrial = m_aSum + n;
    for (int i = 0; i <= n; ++i) {
        float *aRow = PRow(i);
        for (int j = 0; j < n; ++j)
            aRow[j] = aStart[j] + (i == j + 1 ? aStep[j] : 0.0f);
        EvalRow(aRow);
    }
    Run(tolerance, cIterMax, aPointOut, aCostOut);
}

void CSimplex::Minimize(CSimplexFunc &cost, int n, const float *aStart, const float *aStep, float tolerance,
                        int cIterMax, float *aPointOut, float *pCostOut)
{
    CSimplex simplex;
    simplex.m_pcost = &cost;
    simplex.m_n = n;
    simplex.m_count = 1;
    simplex.Search(aStart, aStep, tolerance, cIterMax, aPointOut, pCostOut);
}

void CSimplex::MinimizeLex(CSimplexFuncLex &cost, int n, int count, const float *aStart, const float *aStep,
                           float tolerance, int cIterMax, float *aPointOut, float *aCostOut)
{
    if (count < 1)
        return;
    CSimplex simplex;
    simplex.m_pcostLex = &cost;
    simplex.m_n = n;
    simplex.m_count = count;
    simplex.Search(aStart, aStep, tolerance, cIterMax, aPointOut, aCostOut);
}
