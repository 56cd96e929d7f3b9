#pragma once

#include <cstdint>

// A virtual-memory region record: a range of address space that its owner reserves and
// commits; empty (base 0, nothing used) until then, with the largest range it may span.
class CVmRegion
{
public:
    static constexpr uint64_t s_cbLimitDefault = 0xfffffffff;

    CVmRegion() = default;

    uint64_t m_base = 0;
    uint64_t m_cbUsed = 0;
    uint64_t m_cbLimit = s_cbLimitDefault;
};
