#pragma once

#include <cstddef>
#include <cstdint>

class CCommandContext;
class CGpuResource;

// Request flags of the buffer creation calls (several may be combined).
constexpr uint32_t kreqGpuBufReadback = 0x1;     // readback companion; implies unordered access
constexpr uint32_t kreqGpuBufStaged = 0x2;       // (with data) GPU-local, filled through staging
constexpr uint32_t kreqGpuBufCpuVisible = 0x4;   // upload heap, its own companion
constexpr uint32_t kreqGpuBufPooled = 0x8;       // the device's per-frame recycling pool
constexpr uint32_t kreqGpuBufNoLocal = 0x10;     // companion only
constexpr uint32_t kreqGpuBufBackend20 = 0x40;   // backend flag 0x20
constexpr uint32_t kreqGpuBufCounter0 = 0x80;    // UAV counter from pool 0; implies unordered access
constexpr uint32_t kreqGpuBufUpload = 0x100;     // upload companion
constexpr uint32_t kreqGpuBufCounter1 = 0x200;   // UAV counter from pool 1; implies unordered access
constexpr uint32_t kreqGpuBufFrameViews = 0x400; // indices made per frame
constexpr uint32_t kreqGpuBufBackend40 = 0x800;  // (with data) backend flag 0x40, no unordered access
constexpr uint32_t kreqGpuBufSmallPool = 0x1000; // backend flag 0x80
constexpr uint32_t kreqGpuBufPool8 = 0x2000;     // (formatted with data) backend pool flag 8
constexpr uint32_t kreqGpuBufBackend4 = 0x4000;  // (with data) backend flag 4
constexpr uint32_t kreqGpuBufStructuredUav = 0x8000;
constexpr uint32_t kreqGpuBufCloth = 0x10000; // backend flag 0x2000
constexpr uint32_t kreqGpuBufUav = 0x20000;   // unordered access only

// Handle flags; the low byte is an alias's element byte offset.
constexpr uint32_t kgrfGpuBufOffsetMask = 0xff;
constexpr uint32_t kgrfGpuBufPooled = 0x100; // the device recycles the buffers; never released here
constexpr uint32_t kgrfGpuBufOwner = 0x200;  // Release hands the buffers to the deferred release
constexpr uint32_t kgrfGpuBufPersistentViews = 0x400;
constexpr uint32_t kgrfGpuBufStructuredUav = 0x800; // the UAV ignores the format
constexpr uint32_t kgrfGpuBufUavCapable = 0x1000;

// Buffer kinds.
constexpr int32_t kGpuBufKindNone = -1;
constexpr int32_t kGpuBufKindStructured = 0;
constexpr int32_t kGpuBufKindTyped = 1;
constexpr int32_t kGpuBufKindRaw = 2;
constexpr int32_t kGpuBufKindFormatted = 3;

// The render front end's handle of a GPU buffer: a GPU-local device buffer, an optional
// CPU-reachable companion (upload, readback or staging), lazily made bindless indices, and the
// flags that say how the buffers were made and who releases them. Embedded in its owners and
// changed by the thread that owns it; index lookups may run on several recording threads once
// the handle's persistent index exists.
class CGpuBuffer
{
public:
    // Empty with the request's usage flags; owner.
    void Init(uint32_t req);
    // Empty, usage flags cleared; owner.
    void Reset();
    void SetUsageFlags(uint32_t req);
    // Refers to a buffer made elsewhere, which Release never releases.
    void WrapResource(CGpuResource *pres);
    // The source's buffers seen at a byte offset; never releases them.
    void InitAlias(const CGpuBuffer &bufSrc, uint32_t ib);
    // Hands the buffers, kind, indices and view flags over; neither handle owns them afterwards.
    void MoveTo(CGpuBuffer *pbufDst);

    // Creation expects an empty handle. A stride, size or count of 0 leaves it empty without
    // releasing what it held. The memory category only accounts the memory.
    void Create(uint32_t cbStride, uint32_t cElement, uint32_t req, uint32_t memcat = 0);
    void CreateTyped(uint32_t texformat, uint32_t cElement, uint32_t req, uint32_t memcat = 0);
    void CreateRaw(uint32_t cb, uint32_t req);
    void CreateFormatted(uint32_t texformat, uint32_t cbStride, uint32_t cElement, uint32_t req);
    // With initial data (null: the staging companion waits for PMapped and CommitStaging).
    void CreateFromData(const void *pv, uint32_t cbStride, uint32_t cElement, uint32_t texformat, uint32_t req);
    void CreateWithData(const void *pv, uint32_t cbStride, uint32_t cElement, uint32_t req);
    void CreateWithDataFlag4(const void *pv, uint32_t cbStride, uint32_t cElement);
    void CreateTypedWithData(const void *pv, uint32_t texformat, uint32_t cElement, uint32_t req);
    void CreateRawWithData(const void *pv, uint32_t cb, uint32_t req);
    void CreateFormattedWithData(const void *pv, uint32_t texformat, uint32_t cbStride, uint32_t cElement,
                                 uint32_t req);

    // Bindless indices; the null views' for a handle without a GPU-local buffer or elements.
    int32_t GetSrvIndex();
    int32_t GetUavIndex();

    bool FHasResource() const { return m_pres || m_presCpu; }
    uint32_t ElementCount() const;
    uint32_t Stride() const;
    uint32_t CounterOffset() const;
    // The companion's persistent CPU mapping; null without one.
    void *PMapped() const;
    CGpuResource *PResource() const { return m_pres; }
    CGpuResource *PCompanion() const { return m_presCpu; }

    // Record a copy of the GPU-local buffer (or a range of it) into the companion.
    void CopyToReadback(CCommandContext *pctx) const;
    void CopyToReadbackCompute(CCommandContext *pctx) const;
    void CopyRangeToReadback(CCommandContext *pctx, uint32_t ibSrc, uint32_t ibDst, uint32_t cb) const;
    void CopyRangeToReadbackCompute(CCommandContext *pctx, uint32_t ibSrc, uint32_t ibDst, uint32_t cb) const;
    // Queues the staging companion's copy into the GPU-local buffer and forgets the companion.
    void CommitStaging();

    // Frees the stored indices and, for an owning handle that is not pooled, hands the buffers
    // to the device's deferred release; the handle is empty afterwards.
    void Release();
    // Frees the stored indices and forgets the buffers without releasing them.
    void Detach();

    CGpuResource *m_pres = nullptr;    // GPU-local buffer
    CGpuResource *m_presCpu = nullptr; // companion; m_pres when the buffer itself is CPU-visible
    int32_t m_kind = kGpuBufKindNone;
    int32_t m_iSrv = -1;
    int32_t m_iUav = -1;
    uint32_t m_grf = kgrfGpuBufOwner;

private:
    void CreateFromDataOfKind(int32_t kind, const void *pv, uint32_t cbStride, uint32_t cElement,
                              uint32_t texformat, uint32_t req);
    void CreateCompanion(uint32_t req, uint32_t cbStride, uint32_t cElement, uint32_t dxgiFormat);
    void FreeIndices();
};

// A range of GPU memory (16 bytes): a 48-bit address, a 16-bit stride (0 for byte ranges), a
// 24-bit count or byte size, an 8-bit kind (0) and the id of a device buffer (-1 for plain
// memory). Device buffers made here keep their source data pointer as the address and are
// bound through their id.
struct SGpuRange
{
    void Set(uint64_t address, uint32_t cb);
    void SetStrided(uint64_t address, uint32_t cbStride, uint32_t cElement);
    void SetTyped(uint64_t address, uint32_t texformat, uint32_t cElement);
    // cbIndex 2 or 4; false (range unchanged) for another size.
    bool CreateIndexBuffer(const void *pv, uint32_t cbIndex, uint32_t cIndex);
    void CreateVertexBuffer(const void *pv, uint32_t texformat, uint32_t cbStride, uint32_t cElement);

    uint64_t Address() const { return ReadKey48(); }
    uint32_t CountOrSize() const { return m_countKind & 0xffffff; }
    uint32_t Kind() const { return m_countKind >> 24; }
    // Address and stride as one value: an unchanged range needs no new binding.
    uint64_t Key64() const { return uint64_t(m_addrLow) | uint64_t(m_addrHigh) << 32 | uint64_t(m_cbStride) << 48; }
    uint64_t ReadKey48() const { return uint64_t(m_addrLow) | uint64_t(m_addrHigh) << 32; }
    void WriteKey48(uint64_t address)
    {
        m_addrLow = uint32_t(address);
        m_addrHigh = uint16_t(address >> 32);
    }

    uint32_t m_addrLow = 0;
    uint16_t m_addrHigh = 0;
    uint16_t m_cbStride = 0;
    uint32_t m_countKind = 0; // count or size in the low 24 bits, kind in the top 8
    int32_t m_idBuffer = -1;
};
static_assert(sizeof(SGpuRange) == 16);
