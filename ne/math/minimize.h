#pragma once

// Minimisers over costs supplied as objects with one evaluation operation.
// Vector costs compare lexicographically: the first differing component
// decides, and a pair that is not ordered (a NaN) counts as smaller.

class CSampledFuncLex;

// Cost of one variable.
class CSampledFunc
{
public:
    virtual float Eval(float x) = 0;

    // Brackets the minimum around x with the initial gap d, then narrows it
    // by golden sections to a relative width of 1e-4. Null outputs skipped.
    static void GoldenSectionMinimize(CSampledFunc &cost, float x, float d, float *pxMin, float *pCost);
    // The same for a vector cost of count components (1 to 16); false, with
    // nothing written, for any other count.
    static bool RefineBracket(CSampledFuncLex &cost, int count, float x, float d, float *pxMin,
                              float *aCostOut /* [count] */);

protected:
    ~CSampledFunc() = default;
};

// Vector cost of one variable: writes count components.
class CSampledFuncLex
{
public:
    virtual void Eval(float x, float *aOut) = 0;

protected:
    ~CSampledFuncLex() = default;
};

// Cost of n variables.
class CSimplexFunc
{
public:
    virtual float Eval(const float *aPoint) = 0;

protected:
    ~CSimplexFunc() = default;
};

// Vector cost of n variables: writes count components.
class CSimplexFuncLex
{
public:
    virtual void Eval(const float *aPoint, float *aOut) = 0;

protected:
    ~CSimplexFuncLex() = default;
};

// Downhill simplex (Nelder-Mead). One search lives in a scratch frame that
// the call opens and closes. Each row holds n coordinates followed by its
// cost (count floats for a vector cost).
class CSimplex
{
public:
    // Stops after cIterMax iterations (1: the best starting row) or when the
    // relative spread of worst and best cost falls below the tolerance.
    // Null outputs are skipped.
    static void Minimize(CSimplexFunc &cost, int n, const float *aStart, const float *aStep, float tolerance,
                         int cIterMax, float *aPointOut, float *pCostOut);
    // Nothing is written for a count below 1.
    static void MinimizeLex(CSimplexFuncLex &cost, int n, int count, const float *aStart, const float *aStep,
                            float tolerance, int cIterMax, float *aPointOut, float *aCostOut);

    // Trial point through the worst row's opposite face scaled by factor
    // (-1 reflects, 2 expands, 0.5 contracts); it replaces the worst row
    // when its cost is lower. Returns the trial cost.
    float TryPoint(float factor);
    // The same for vector costs; returns whether it replaced the worst row.
    bool TryPointLex(float factor);
    // Moves every row other than the best toward it by factor and
    // re-evaluates them. Both flavours use it.
    void ShrinkLex(float factor);

private:
    void EvalRow(float *aRow);
    float *PRow(int i) { return m_aRow + i * m_cCol; }
    bool FLess(const float *aCostA, const float *aCostB) const;
    void Order();
    float Spread();
    void BuildTrial(float factor);
    bool FReplaceWorstIfLower();
    void Search(const float *aStart, const float *aStep, float tolerance, int cIterMax, float *aPointOut,
                float *aCostOut);
    void Run(float tolerance, int cIterMax, float *aPointOut, float *aCostOut);

    CSimplexFunc *m_pcost = nullptr;
    CSimplexFuncLex *m_pcostLex = nullptr;
    int m_n = 0;     // variables
    int m_count = 1; // cost components
    int m_cCol = 0;  // m_n + m_count
    float *m_aRow = nullptr;
    float *m_aSum = nullptr;
    float *m_aTrial = nullptr;
    int m_iBest = 0;
    int m_iWorst = 0;
    int m_iSecond = 0;
};
