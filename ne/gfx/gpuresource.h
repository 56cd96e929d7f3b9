#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d12 {
class CResource;
} // namespace d3d12

class CGpuDevice;

// Backend creation flags of a buffer.
constexpr uint32_t kgrfGpuResConstant = 0x1; // size rounded up to 256
constexpr uint32_t kgrfGpuResVertex = 0x2;
constexpr uint32_t kgrfGpuResIndex = 0x4;
constexpr uint32_t kgrfGpuResSkinWeights = 0x8;
constexpr uint32_t kgrfGpuResSkinMatrices = 0x20;
constexpr uint32_t kgrfGpuResGpuRead = 0x40;
constexpr uint32_t kgrfGpuResProxySet = 0x80;
constexpr uint32_t kgrfGpuResUpload = 0x100;   // CPU-writable, mapped persistently
constexpr uint32_t kgrfGpuResReadback = 0x200; // starts as a copy destination, mapped persistently
constexpr uint32_t kgrfGpuResUav = 0x400;
constexpr uint32_t kgrfGpuResCounter = 0x800;
constexpr uint32_t kgrfGpuResCounterPool1 = 0x1000;
constexpr uint32_t kgrfGpuResCloth = 0x2000;

// Device formats buffers are viewed through.
constexpr uint32_t kdxgiUnknown = 0;      // structured by stride
constexpr uint32_t kdxgiR32Typeless = 39; // raw, byte-address views

// One GPU buffer of the backend. Made by PGpuResourceNew and owned by whoever holds the pointer
// until it goes to the device's deferred release. The memory is the device's committed resource;
// a backend without a device keeps it in host memory, so headless runs and tools still work.
class CGpuResource
{
public:
    CGpuResource() = default;
    CGpuResource(const CGpuResource &) = delete;
    CGpuResource &operator=(const CGpuResource &) = delete;
    ~CGpuResource();

    // Copies into the buffer's memory (at most its size); false without memory.
    bool Write(const void *pv, size_t cb);
    // The bytes behind the buffer as the headless GPU sees them; null without memory.
    uint8_t *PbContents() const;
    uint64_t CbSize() const { return uint64_t(m_cElement) * m_cbStride; }
    // Copies the whole source into this buffer (the smaller size), as the GPU does before the
    // next submission; the headless GPU runs it at once.
    void CopyContentsFrom(const CGpuResource *psrc);
    bool FHasMemory() const { return m_pResource || m_pbHost; }

    d3d12::CResource *m_pResource = nullptr; // one reference
    uint64_t m_gpuAddress = 0;
    uint32_t m_state = 0; // tracked resource state; the initial state at creation
    uint32_t m_ibOffset = 0;
    void *m_pVCpuWrite = nullptr; // persistent mapping of upload and read-back buffers
    uint32_t m_cElement = 0;
    uint32_t m_cbStride = 0;
    uint32_t m_frameStamp = 0; // frame a transient buffer was last handed out in
    uint32_t m_counter = 0;    // low 24 bits: UAV counter slot (offset + 4096), top 8: its pool
    uint32_t m_dxgiFormat = kdxgiUnknown;
    uint32_t m_grfCreate = 0;    // backend flags it was made with
    uint32_t m_memcat = 0;       // memory category it is accounted to
    uint8_t *m_pbHost = nullptr; // device-less memory; owned unless sub-allocated
    // A sub-allocated buffer shares a block of a block allocator: the resource, host memory and
    // address above are the block's, m_ibOffset its place in the block, m_pVCpuWrite its own
    // CPU address.
    uint8_t m_fSubAlloc = 0;
    uint16_t m_iBlock = 0;
    uint16_t m_iAllocator = 0;
    void *m_pnode = nullptr; // the block strategy's node of the range
};

// A new record given its memory by CGpuDevice::CreateBufferResource; never null (a failed
// creation leaves the record without memory, logged).
CGpuResource *PGpuResourceNew(CGpuDevice *pdevice, uint32_t cbStride, uint32_t cElement, uint32_t grf,
                              uint32_t dxgiFormat);
