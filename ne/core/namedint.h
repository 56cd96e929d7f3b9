#pragma once

#include "ne/core/str.h"

#include <cstdint>

// A counted name paired with an integer.
struct SNamedInt
{
    // The name becomes a counted copy of psz (null or empty: the shared empty string).
    SNamedInt &Init(const char *psz, int32_t value);

    CStr m_name;
    int32_t m_value = 0;
};
