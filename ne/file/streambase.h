#pragma once

#include <cstdint>

// The base of the file layer's stream objects: the mode it was opened in and its position.
// Main thread.
class CStreamBase
{
public:
    explicit CStreamBase(int32_t mode) : m_mode(mode) {}

    int32_t m_mode;
    uint64_t m_ib = 0; // position, bytes from the start
};

// The file layer's static stream object, built before main in mode 18.
constexpr int32_t kStreamModeStatic = 18;
extern CStreamBase g_streambase;
