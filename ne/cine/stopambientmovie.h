#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

constexpr int32_t kcidStopAmbientMovie = 633;

// Keeps ambient movies off while it lives: one count of the movie manager's suppression,
// changed under the movie lock. Counted; main thread.
class CStopAmbientMovie final : public CBasic
{
public:
    CStopAmbientMovie();
    ~CStopAmbientMovie() override;
    QM_CLASS_IDENTITY(kcidStopAmbientMovie)
};
