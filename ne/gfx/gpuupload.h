#pragma once

#include <cstddef>
#include <cstdint>

class CGpuBuffer;

// Copies cb bytes of a CPU block into the start of a GPU buffer. Returns false (nothing copied)
// without data or buffer, or when the bytes do not fit the buffer. Safe on job threads for
// distinct buffers.
bool UploadToNewBuffer(const void *pv, size_t cb, CGpuBuffer *pbuf, uint32_t grf);
