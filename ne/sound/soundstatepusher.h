#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

constexpr int32_t kcidSoundStatePusher = 658;

// Keeps one entry on the sound state stack while it lives; -1 when the group or the table
// could not be had. Counted; main thread.
class CSoundStatePusher final : public CBasic
{
public:
    // Holds nothing until initialised.
    CSoundStatePusher() = default;
    // By the group's and the state's name hashes (an unknown state is "none").
    CSoundStatePusher(uint64_t hashGroup, uint64_t hashState, int32_t pri);
    // By the group's name hash and the state's index in the table the name selects (an index the
    // table lacks is "none"); once, on a pusher that holds nothing.
    void InitByIndex(uint64_t hashGroup, int32_t index, int32_t pri);
    ~CSoundStatePusher() override;
    QM_CLASS_IDENTITY(kcidSoundStatePusher)

    int32_t m_idEntry = -1;
};
