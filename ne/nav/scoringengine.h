#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicewaitable.h"

#include <cstddef>
#include <cstdint>

class CScoringFunctionSet;

constexpr int32_t kcidScoringEngine = 611;

// A spot search: an engine scores candidate spots for its owner with the scoring functions of
// its definition, inline or on a job worker; script threads that started a search wait on it.
// The two frame passes drive the asynchronous searches of the global list of active engines.
// Counted; records from the slot heap "CScoringEngine". Main thread only.
class CScoringEngine final : public CBasic, public CSpliceWaitable
{
public:
    // The engine states from Succeeded on count as finished.
    static constexpr int32_t kstateSucceeded = 8;

    explicit CScoringEngine(CScoringFunctionSet *pscrfns);
    ~CScoringEngine() override;
    QM_CLASS_IDENTITY(kcidScoringEngine)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    bool FPoll() override { return m_state >= kstateSucceeded; }

    // Before the world update, while simulating.
    static void UpdateEarly();
    // Near the end of the frame, after the world update.
    static void UpdateLate();

    int32_t m_searchk = -1;
    int32_t m_mode = 0;                       // 0 inline, 1 job, 2 job with a waiting script thread
    CScoringFunctionSet *m_pscrfns = nullptr; // weak
    uint8_t m_fTightenBound = 1;
    uint8_t m_fKeepFailing = 0;
    int32_t m_state = -1; // -1 until a search starts
    float m_scoreBound;
    int32_t m_ivarSelf = -1;
};

// A new engine for the definition (which may be null); null when the slot heap cannot grow.
// Callers take a reference.
CScoringEngine *PScoringEngineNew(CScoringFunctionSet *pscrfns);
