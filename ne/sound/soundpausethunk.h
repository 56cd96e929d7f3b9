#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

constexpr int32_t kcidSoundPauseThunk = 630;

// Holds one sound mode (a pause kind 0..11) while it lives; other kinds hold nothing.
// Counted; main thread.
class CSoundPauseThunk final : public CBasic
{
public:
    explicit CSoundPauseThunk(int32_t pausek);
    ~CSoundPauseThunk() override;
    QM_CLASS_IDENTITY(kcidSoundPauseThunk)

    int32_t m_mode;
};
