#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicewaitable.h"

#include <cstdint>

constexpr int32_t kcidRendezvous = 618;

// A meeting point of script threads: each arrival counts, and the arrival that reaches the
// expected count resumes every thread waiting there. The count never falls, so a complete
// rendezvous stays ready. Counted; main thread.
class CRendezvous final : public CBasic, public CSpliceWaitable
{
public:
    explicit CRendezvous(int32_t cthreadMax) : m_cthreadMax(cthreadMax) {}
    QM_CLASS_IDENTITY(kcidRendezvous)

    bool FPoll() override { return m_cthread >= m_cthreadMax; }
    // Counts the calling thread in: the last expected arrival resumes the others when the
    // game clock next runs and goes on; earlier ones wait.
    void Arrive();

    int32_t m_cthreadMax;
    int32_t m_cthread = 0;
};
