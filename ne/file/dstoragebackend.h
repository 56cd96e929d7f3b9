#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The storage backend: the lowest layer that reads files. It serves plain
// files and "DSAR" containers alike (their logical bytes made by
// decompressing stored chunks), reading through the storage runtime once it
// has been started with the graphics device, and on the CPU otherwise. Each
// queue owns a request ring, a worker thread and a staging buffer with its
// completion thread.

class CDsarIndex;
struct SDsarChunk;
class DStorageBackend;
class DecompressStagingBuffer;
struct SDecompressPool;
namespace d3d12 {
class CDevice;
class CResource;
} // namespace d3d12
namespace dstorage {
class CFactory;
class CFile;
class CQueue;
class CCustomDecompressionQueue;
} // namespace dstorage
namespace modules {
struct SModule;
}
namespace qv {
class QvEvent;
}

// Destination kinds of a read.
constexpr uint32_t kdestStorageMemory = 0;
constexpr uint32_t kdestStorageMemoryStaged = 1; // always through the staging buffer
constexpr uint32_t kdestStorageTextureRegion = 2;
constexpr uint32_t kdestStorageTextureSubresource = 3;

// The open file of a record: closed, a descriptor, or a runtime file.
constexpr uint32_t kmodeStorageClosed = 0;
constexpr uint32_t kmodeStorageHandle = 1;
constexpr uint32_t kmodeStorageRuntime = 2;

struct SStorageOpenFile
{
    int fd = -1;
    dstorage::CFile *pfile = nullptr;
    uint32_t mode = kmodeStorageClosed;
};

// One per distinct path; never removed once its first open succeeded.
struct SStorageFile
{
    std::string strKey;           // the normal full path
    uint32_t kind = 0;            // 0 plain, 1 container
    CDsarIndex *pindex = nullptr; // a container's index
    uint64_t cb = 0;              // a plain file's size
    SStorageOpenFile open;
    int32_t cOpen = 0;
    int32_t ihandle = -1; // handle number - 1
    std::string strPath;  // as given
};

// A texture region.
struct SStorageBox
{
    uint32_t left, top, front, right, bottom, back;
};

// The texture upload the staging buffers call with data read for a texture.
using PFNSTORAGETEXTURE = bool (*)(d3d12::CResource *ptex, uint32_t subresource, const SStorageBox *pbox,
                                   const void *pv, uint64_t cb, void *pvUser);
struct SStorageTextureCallback
{
    PFNSTORAGETEXTURE pfn = nullptr;
    void *pvUser = nullptr;
    uint32_t cbRuntimeStaging = 32u << 20;
};

struct SStorageConfig
{
    uint32_t cmibStaging = 0; // 0 keeps the default
    bool fForceFileBuffering = false;
    bool fDisableGpuDecompression = false;
};

struct SStorageQueueDesc
{
    uint32_t cItem;    // ring capacity
    int32_t cbStaging; // staging buffer bytes
    const char *pszName;
};

using PFNSTORAGELOG = void (*)(const char *pszText, void *pvUser);

// One request item of a queue's ring.
struct SStorageItem
{
    uint64_t type = 0; // 0 read, 1 signal, 2 submit, 3 stop
    SStorageFile *pfile = nullptr;
    qv::QvEvent *pevent = nullptr;
    uint64_t ib = 0; // a signal: unused
    uint64_t cb = 0;
    void *pvDst = nullptr;
    uint64_t *pqwSignal = nullptr; // a signal: the word to set
    uint64_t qwSignal = 0;         // and its value
    uint32_t subresource = 0;
    SStorageBox box = {};
    bool fBox = false;
    uint32_t destKind = kdestStorageMemory;
    uint32_t *pcbRead = nullptr;
};

class DStorageQueue
{
public:
    DStorageQueue(DStorageBackend *pbackend, const SStorageQueueDesc &desc);
    ~DStorageQueue();

    // The ring's push count; -1 for handle 0. Once a signal enqueued after it is set, *pcbRead
    // holds the bytes that arrived: the size asked for within the file, or 0 when the read
    // failed.
    int64_t EnqueueRead(void *pvDst, uint32_t handle, uint64_t ib, uint64_t cb, uint32_t *pcbRead,
                        uint32_t destKind);
    // A read into a texture (kinds 2 and 3); box null: whole subresources.
    int64_t EnqueueTextureRead(d3d12::CResource *ptex, uint32_t subresource, const SStorageBox *pbox,
                               uint32_t handle, uint64_t ib, uint64_t cb);
    // The event is reset first, set once everything enqueued before is done.
    void EnqueueSignal(qv::QvEvent *pevent, uint64_t *pqw, uint64_t qw);
    void Submit();

    // Drains the queue and moves it onto the runtime (under the queue lock).
    bool FSwitchToRuntime(dstorage::CFactory *pfactory, d3d12::CDevice *pdevice);

    std::string m_strName;
    std::mutex m_lock; // serialises enqueue and submit
    DecompressStagingBuffer *m_pstaging = nullptr;
    dstorage::CQueue *m_pqueueRuntime = nullptr;
    DStorageBackend *m_pbackend;

    struct SRing;

private:
    int64_t EnqueueReadItem(SStorageItem *pitem, uint32_t handle, uint64_t ib, uint64_t cb);
    int64_t Push(const SStorageItem &item, bool fPublish);
    void Publish();
    void WorkerMain();
    void ProcessRead(const SStorageItem &item);

    int32_t m_cRead = 0;
    int32_t m_cSignal = 0;
    SRing *m_pring;
};

class DStorageBackend
{
public:
    static DStorageBackend *Create();
    ~DStorageBackend();

    void SetLogCallback(PFNSTORAGELOG pfn, void *pvUser);
    // printf-style; one trailing newline is dropped.
    void Log(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));

    DStorageQueue *CreateQueue(const SStorageQueueDesc &desc);
    // A handle number; 0 on failure.
    uint32_t OpenFile(const char *pszPath);
    // The logical size of a container, the size of a plain file; -1 otherwise.
    int64_t FileSize(uint32_t handle);
    void CloseFile(uint32_t handle);
    // Starts the storage runtime with the graphics device; false leaves every
    // queue on the CPU path.
    bool Init(d3d12::CDevice *pdevice, const SStorageConfig &config);
    bool FRuntimeActive() const { return m_fRuntime; }

    // The record of a handle; null for 0 or an unknown handle. Backend lock.
    SStorageFile *PFileOfHandle(uint32_t handle);

    std::mutex m_lock; // the file table
    std::unordered_map<std::string, SStorageFile *> m_mpkeyfile;
    std::vector<SStorageFile *> m_apfile;
    std::set<DStorageQueue *> m_setpqueue;
    dstorage::CFactory *m_pfactory = nullptr;
    dstorage::CQueue *m_pqueueIndex = nullptr; // "QvStorage Index"
    bool m_fRuntime = false;
    dstorage::CCustomDecompressionQueue *m_pqueueCustom = nullptr;
    SDecompressPool *m_ppool = nullptr;
    modules::SModule *m_hmod = nullptr;
    void *m_pfnGetFactory = nullptr;
    void *m_pfnSetConfiguration1 = nullptr;
    uint32_t m_cThreadDecompress = 1;
    d3d12::CDevice *m_pdevice = nullptr;
    SStorageTextureCallback m_texture;
    PFNSTORAGELOG m_pfnLog = nullptr;
    void *m_pvLogUser = nullptr;

private:
    DStorageBackend() = default;
    bool FOpenHandle(SStorageFile *pfile);
    // Opens the file and loads its kind, size and index; false leaves it closed.
    bool FOpenContent(SStorageFile *pfile);
    // 0 index loaded, 1 read error, 2 no index, 3 unsupported version.
    int ReadArchiveIndex(SStorageFile *pfile, uint64_t cbFile);
    void StopRuntime();
};

// The CPU path of one chunk: reads its stored bytes and decodes them into
// exactly its logical size at pvDst.
bool ReadAndDecompressChunk(DStorageBackend *pbackend, void *pvDst, const SStorageOpenFile &open,
                            const SDsarChunk &chunk);
// Reads cb bytes at ib of an open file; false unless all arrived.
bool ReadFileAt(const SStorageOpenFile &open, void *pv, uint64_t ib, uint64_t cb);
// The runtime's format for a chunk format: 0 none (also for unknown values),
// 128 zlib, 1 GDeflate, 129 LZ4.
uint8_t RuntimeFormatOfChunk(uint8_t format);
// Custom decompression of the runtime's requests on a pool of threads.
SDecompressPool *PDecompressPoolCreate(DStorageBackend *pbackend, uint32_t cThread);
void DecompressPoolDestroy(SDecompressPool *ppool);

// The process's backend, made with its "Default" queue when the file access
// manager starts; null before.
DStorageBackend *PStorageBackend();
void SetStorageBackend(DStorageBackend *pbackend);
