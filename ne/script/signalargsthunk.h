#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CBlackboard;
struct CSignalArgs;

constexpr int32_t kcidSignalArgsThunk = 619;

// The script-visible view of one firing's argument list. The list points back at its
// viewer and clears the view when it is released, so a script that keeps the wrapper
// past the dispatch reads defaults, never a dead list. Counted; records from the slot
// heap "CSignalArgsThunk". Main thread.
class CSignalArgsThunk : public CBasic
{
public:
    CSignalArgsThunk(int32_t signalNumber, CSignalArgs *pargs);
    ~CSignalArgsThunk() override;
    QM_CLASS_IDENTITY(kcidSignalArgsThunk)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    // The arguments as facts: {"signal", the number as a SIGNAL value} and one pair per
    // argument the signal's descriptor names. Made on the first call and kept; null when
    // no record is left for it.
    CBlackboard *PValues();

    int32_t m_signalNumber;
    CSignalArgs *m_pargs;                       // the viewed list; null once it is released
    CBlackboard *m_pblackboardValues = nullptr; // counted once made
};
