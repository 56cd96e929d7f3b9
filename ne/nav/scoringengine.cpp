#include "ne/nav/scoringengine.h"

#include "ne/core/slotheap.h"
#include "ne/nav/slotheaps.h"

#include <cfloat>

extern const uint32_t g_cbCScoringEngine = sizeof(CScoringEngine);

namespace {

// The definition is a world object, held weakly; its class is known here only as an object.
CBasic **PpbasicOf(CScoringFunctionSet **ppscrfns)
{
    return reinterpret_cast<CBasic **>(ppscrfns);
}

} // namespace

CScoringEngine::CScoringEngine(CScoringFunctionSet *pscrfns) : m_scoreBound(FLT_MAX)
{
    TakeObjectRef(PpbasicOf(&m_pscrfns), reinterpret_cast<CBasic *>(pscrfns));
}

CScoringEngine::~CScoringEngine()
{
    DropObjectRef(PpbasicOf(&m_pscrfns));
}

void *CScoringEngine::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapScoringEngine.m_cbStride)
        return nullptr;
    return g_slotheapScoringEngine.PvAlloc();
}

void CScoringEngine::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapScoringEngine.Free(pv);
}

CScoringEngine *PScoringEngineNew(CScoringFunctionSet *pscrfns)
{
    return new CScoringEngine(pscrfns);
}

void CScoringEngine::UpdateEarly()
{
    // No spot search can be started yet, so no engine is active.
}

void CScoringEngine::UpdateLate()
{
    // No spot search can be started yet, so there is no job to join.
}
