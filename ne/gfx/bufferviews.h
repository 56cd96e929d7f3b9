#pragma once

#include <cstdint>

class CGpuDevice;
class CGpuResource;

namespace d3d12 {
struct SBufferViewDesc;
} // namespace d3d12

// The view descriptions of an engine buffer: its element range (a sub-allocated buffer starts at
// its offset in the block), structured by its stride when it has no format, raw through the
// 32-bit typeless format.
void BuildShaderResourceViewDesc(const CGpuDevice *pdevice, d3d12::SBufferViewDesc *pdesc,
                                 const CGpuResource *pres);
// The same for unordered access; fStructured views ignore the format and use the stride.
void BuildBufferViewDesc(const CGpuDevice *pdevice, d3d12::SBufferViewDesc *pdesc, const CGpuResource *pres,
                         bool fStructured);

// Write a buffer's view (or the null view for a null buffer) at a bindless index of the device's
// view heap; nothing without a heap. Any thread.
void WriteBufferSrv(CGpuDevice *pdevice, int32_t index, const CGpuResource *pres);
void WriteBufferUav(CGpuDevice *pdevice, int32_t index, const CGpuResource *pres, bool fStructured);
// The null views of the heap: buffer and texture shader-resource views and the buffer
// unordered-access view.
void WriteNullViews(CGpuDevice *pdevice);
