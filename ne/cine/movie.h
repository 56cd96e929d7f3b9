#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

constexpr int32_t kcidMovie = 662;

// One movie of the movie manager, as scripts hold it. Its state climbs to 8, the last; a
// stopped movie counts as finished at once. Counted; its fields change under the movie lock.
class CMovie final : public CBasic
{
public:
    static constexpr int32_t s_stateLast = 8;

    QM_CLASS_IDENTITY(kcidMovie)

    void Stop() { m_fStopped = true; }
    bool FIsFinishedOrFailed() const { return m_fStopped || m_state >= s_stateLast; }

    int32_t m_state = 0;
    bool m_fStopped = false;
    bool m_fWaitedOn = false; // a script thread waits for its end
};
