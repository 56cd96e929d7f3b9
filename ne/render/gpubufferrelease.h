#pragma once

class CGpuBuffer;

// Whether a buffer handle holds GPU storage of its own.
bool FGpuBufferLive(const CGpuBuffer &buf);
// Gives the handle's storage back; the handle then holds nothing and can be created again.
void ReleaseGpuBuffer(CGpuBuffer *pbuf);
