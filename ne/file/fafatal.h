#pragma once

#include <cstdint>

// The file layer's fatal error record: the code a file operation reports as
// fatal. Once it holds the fatal code it keeps it. Any thread.
constexpr uint32_t khrFaFatal = 0x80020005;

// Records a code; a record that already holds the fatal code keeps it.
void RecordFaError(uint32_t hr);
uint32_t HrFaError();
