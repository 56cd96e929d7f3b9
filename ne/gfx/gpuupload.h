#pragma once

#include <cstddef>
#include <cstdint>

class CGpuBuffer;

// Copies cb bytes of a CPU block into the buffer's GPU-local memory at a byte offset, cut to
// what fits after the offset; the copy the queue makes before the next submission, which the
// headless GPU runs at once. Returns false (nothing copied) without data, buffer or room. Safe on
// job threads for distinct buffers.
bool UploadToNewBuffer(const void *pv, size_t cb, CGpuBuffer *pbuf, uint32_t ibDst);
