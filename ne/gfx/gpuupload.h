#pragma once

#include <cstddef>
#include <cstdint>

class CGpuBuffer;

// Copies min(cb, the buffer's size) bytes of a CPU block into the buffer's GPU-local memory at
// a byte offset; the copy the queue makes before the next submission, which the headless GPU
// runs at once. Returns false (nothing copied) without data or buffer, or when the bytes do not
// fit. Safe on
// job threads for distinct buffers.
bool UploadToNewBuffer(const void *pv, size_t cb, CGpuBuffer *pbuf, uint32_t ibDst);
