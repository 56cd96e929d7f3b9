#pragma once

#include "ne/core/hashmap.h"
#include "ne/gfx/descriptorheap.h"
#include "ne/gfx/psocachewriter.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CBufferBlockAllocator;
class CGpuResource;
class CGpuTexture;
class CTextureView;

namespace d3d12 {
class CDevice;
} // namespace d3d12

// The backend's device-wide state. Filled once on the main thread in start-up phase 1; read by
// every render thread afterwards.
class CGpuDevice
{
public:
    CGpuDevice() = default;
    CGpuDevice(const CGpuDevice &) = delete;
    CGpuDevice &operator=(const CGpuDevice &) = delete;

    // Takes the platform's Direct3D 12 device (one reference); false without one.
    bool Init();
    // Drops the device reference (a re-initialisation and tests).
    void ReleaseDevice();
    d3d12::CDevice *PDevice() const { return m_pDevice; }

    // Takes a view's GPU texture off the view; the texture is destroyed once the GPU work the
    // copy queue was given so far has completed (at once without a copy queue). Main thread.
    void ReleaseViewTexture(CTextureView *pview);
    // Destroys the released textures whose copy-queue work has completed; with fAll every one
    // (shutdown, once the GPU is idle). Returns how many went.
    int RetireDeferredReleases(bool fAll = false);

    struct SDeferredRelease
    {
        CGpuTexture *ptex;
        uint64_t fencevalue; // the copy queue's value to reach first
    };
    std::vector<SDeferredRelease> m_adeferred; // main thread

    // Buffers (record fields and flags: gpuresource.h).
    // Gives a record whose stride, count and view format are set its memory: a committed
    // resource in the heap the flags name, mapped persistently for upload and read-back heaps,
    // with a UAV counter slot when asked. A failed creation is logged on "D3D" and leaves the
    // record without memory.
    void CreateBufferResource(CGpuResource *pres, uint32_t grf);
    // The block allocators small buffers are placed in (made with the device, or on first use
    // without one). PNewBlockAllocator derives heap kind, stride, alignment and access from the
    // usage flags and makes the first block. Under the buffer lock.
    CBufferBlockAllocator *PNewBlockAllocator(uint32_t cbBlock, uint32_t cbStride, uint32_t grfUsage);
    void CreateBlockAllocators();
    // Frees the record's memory and counter slot (not the record).
    void ReleaseBuffer(CGpuResource *pres);
    // The record is released and deleted when the current frame parity comes round again.
    // Any thread.
    void DeferRelease(CGpuResource *pres);
    // A buffer with the same stride, count and flags as one handed out two frames before gets
    // that buffer back; otherwise a new one. Its contents live for the frame.
    CGpuResource *PTransientBuffer(uint32_t cbStride, uint32_t cElement, uint32_t grf,
                                   uint32_t dxgiFormat = 0);
    // A CPU-writable buffer of cb one-byte elements (staging for uploads).
    CGpuResource *PNewBuffer(uint32_t cb);
    uint64_t GpuAddressOf(const CGpuResource *pres) const;
    // Buffers registered by id: -1 when the count is 0.
    int32_t CreateBuffer(uint32_t cbStride, uint32_t cElement, uint32_t grf, uint32_t dxgiFormat);
    CGpuResource *PBufferById(int32_t id);
    void ReleaseBufferById(int32_t id);
    // Start of a frame: the frame counter and parity advance, and what was deferred for this
    // parity is released (buffers, view indices). Main thread.
    void BeginFrame();
    uint32_t Frame() const { return m_frame; }
    // Bindless indices of the views that stand for absent buffers.
    int32_t GetNullSrvIndex();
    int32_t GetNullUavIndex();
    int32_t GetNullTextureSrvIndex();

    d3d12::CDevice *m_pDevice = nullptr;
    bool m_fWideColor = false; // the swap chain shows a wide-colour (10-bit) image
    CPsoCacheWriter m_psocachewriter;
    CDescriptorHeap m_heapView;

    // Guards the deferred buffers, the transient maps, the id table and the counter pools.
    std::mutex m_lockBuffer;
    std::vector<CGpuResource *> m_apresDeferred[2];
    CHashMap m_amapTransient[3]; // request key -> record, one map per frame modulo 3
    CHashMap m_mapBufferId;      // id -> record
    int32_t m_idBufferNext = 0;
    uint32_t m_frame = 0;
    int32_t m_iNullSrv = -1;
    int32_t m_iNullUav = -1;
    int32_t m_iNullTextureSrv = -1;
    // The buffers behind the two UAV-counter pools (64 KiB each); made with the pools.
    CGpuResource *m_apresCounter[2] = {};
    std::vector<CBufferBlockAllocator *> m_apallocator; // owned; guarded by m_lockBuffer
    // UAV counter slots (offset + 4096), two pools; the last value goes first.
    std::vector<uint32_t> m_aslotCounter[2];
    bool m_fCounterPools = false;
};

// The one device object. As with the queue manager, the process end reclaims its device.
extern CGpuDevice g_device;

// Start-up phase 1: brings the backend up on the device and main queue made in phase 0. False
// (logged) when either is missing, since no frame could be recorded.
bool FInitGpuBackend();

// A buffer registered by id holding cbStride x cElement bytes of the data (none when null);
// -1 when the count is 0.
int32_t CreateGpuBufferWithData(const void *pv, uint32_t cbStride, uint32_t cElement, uint32_t grf,
                                uint32_t dxgiFormat);
// A constant buffer (one element of cb bytes, the size rounded up to 256) holding the data.
int32_t CreateConstantBufferWithData(uint32_t cb, const void *pv);
