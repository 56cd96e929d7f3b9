#pragma once

#include <cstdint>

// A script list as natives and engine operations read it: the list's first element and its
// count, read in place and never kept beyond the call. An absent (nil) list is {null, 0}.
// Elements lie contiguously, each as wide as its value kind.
template <class T> struct SListView
{
    const T *m_a = nullptr;
    int32_t m_c = 0;

    const T *begin() const { return m_a; }
    const T *end() const { return m_a + m_c; }
    bool FEmpty() const { return m_c == 0; }
};
