#pragma once

// The plain script class of the runtime's tests and benchmarks (no test framework needed).

#include "ne/script/spliceenv.h"

#include <cstdint>

namespace splicetest {

// A class whose locals hold cbLocals bytes: the self pointer, then free room.
template <int cbLocals> const SpliceClass *PClassPlainOf()
{
    static const SSpliceMember s_amember[] = {{0, 0, -1, 0}};
    static const uint8_t s_abImage[cbLocals] = {};
    static SpliceClass s_class = [] {
        SpliceClass cls;
        cls.m_amember = s_amember;
        cls.m_cmember = 1;
        cls.m_pbImage = s_abImage;
        cls.m_cbImage = sizeof(s_abImage);
        return cls;
    }();
    return &s_class;
}

inline const SpliceClass *PClassPlain()
{
    return PClassPlainOf<64>();
}

} // namespace splicetest
