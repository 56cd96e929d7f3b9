#pragma once

#include <cstdint>

// An array inside a data record as packs lay it out: a pointer into the pack's memory and a
// 32-bit count. Empty after construction; the record never owns the elements.
template <class T> struct SDataList
{
    const T *m_a = nullptr;
    int32_t m_c = 0;

    const T *begin() const { return m_a; }
    const T *end() const { return m_a && m_c > 0 ? m_a + m_c : m_a; }
};
static_assert(sizeof(SDataList<int>) == 16);
