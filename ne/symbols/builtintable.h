#pragma once

#include <cstdint>
#include <span>

// The run of records that one class declares, in registration order; the
// table generated from the declaration files defines the runs.
struct SBuiltinSymbolRun
{
    const char *m_pszClass;
    int32_t m_iFirst;
    int32_t m_c;
};

std::span<const SBuiltinSymbolRun> BuiltinSymbolRuns();
