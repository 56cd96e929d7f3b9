#pragma once

#include <cstdint>
#include <string>

namespace d3d12 {
class CDevice;
class CResource;
} // namespace d3d12

// The shapes of the storage runtime ("dstorage.dll") that the file layer loads at run time.
// The runtime is not on this host: the modules stand-in has no file of that name by default, so
// the file layer reads on its CPU path. Tests install the stand-in runtime below (Install) in the
// program's folder; it keeps real state: open files, queues that read their requests in order on
// a thread of their own, an error record, and a custom decompression queue through which the
// program decompresses the custom formats. It decodes no compressed format itself: its built-in
// CPU decompression is switched off by the program, and it has no GPU decoder.
namespace dstorage {

using HRESULT = int32_t;
constexpr HRESULT kOk = 0;
constexpr HRESULT kErrFail = int32_t(0x80004005);
constexpr HRESULT kErrInvalidArg = int32_t(0x80070057);
constexpr HRESULT kErrFileNotFound = int32_t(0x80070002);

constexpr char kszLibrary[] = "dstorage.dll";
constexpr char kszGetFactory[] = "DStorageGetFactory";
constexpr char kszSetConfiguration1[] = "DStorageSetConfiguration1";

// Compression formats of a request.
constexpr uint8_t kfmtNone = 0;
constexpr uint8_t kfmtGDeflate = 1;
constexpr uint8_t kfmtCustomFirst = 128; // formats from here on go to the custom queue

// Custom request flag: the destination is upload-heap memory, written once.
constexpr uint32_t kgrfCustomDestInUploadHeap = 0x1;
// GetRequests1 flags.
constexpr uint32_t kgrfGetCustom = 0x1;
constexpr uint32_t kgrfGetBuiltIn = 0x2;

struct SConfiguration1
{
    int32_t numBuiltInCpuDecompressionThreads; // -1: off
    bool disableGpuDecompression;
    bool disableBypassIO;
    bool forceFileBuffering;
};

class CFile
{
public:
    // The file's size as two 32-bit words.
    HRESULT GetFileInformation(uint32_t *pcbHigh, uint32_t *pcbLow);
    void Close();
    void Release();

    // The runtime's own state.
    CFile() = default;
    int m_fd = -1;
    uint64_t m_cb = 0;
    std::string m_strPath;
};

// A texture region: x, y, z ranges.
struct SBox
{
    uint32_t left, top, front, right, bottom, back;
};

enum class DestKind : uint8_t
{
    Memory,
    TextureRegion,        // one subresource, within the box
    MultipleSubresources, // subresources from the first one on, whole
};

struct SRequest
{
    uint8_t compressionFormat = kfmtNone;
    CFile *pfile = nullptr;
    uint64_t ibSource = 0;
    uint32_t cbSource = 0;
    DestKind destKind = DestKind::Memory;
    void *pvDest = nullptr; // memory
    uint32_t cbDest = 0;
    d3d12::CResource *ptexture = nullptr; // texture destinations
    uint32_t subresource = 0;
    SBox box = {};
    uint32_t cbUncompressed = 0;
    const char *pszName = nullptr;
};

// The first failure a queue met and how many followed.
struct SErrorRecord
{
    uint32_t failureCount = 0;
    HRESULT hrFirst = kOk;
    bool fRequest = false; // the failed command was a request (not a signal)
    std::string fileName;
    std::string requestName;
};

using PfnSetEvent = void (*)(void *pvEvent);

struct SQueueDesc
{
    uint16_t capacity; // requests in flight
    int8_t priority;
    const char *pszName;
    d3d12::CDevice *pdevice;
};

class CQueue
{
public:
    void EnqueueRequest(const SRequest &request);
    // Sets the event once everything enqueued before has completed.
    void EnqueueSetEvent(PfnSetEvent pfnSet, void *pvEvent);
    void Submit();
    // True while the error record holds a failure.
    bool FErrorSignalled();
    void RetrieveErrorRecord(SErrorRecord *precord);
    void Release();

    struct SState;

    // The runtime's own state.
    CQueue() = default;
    SState *m_pstate = nullptr;
};

struct SCustomRequest
{
    uint64_t id;
    uint8_t compressionFormat;
    uint32_t flags;
    uint64_t cbSrc;
    const void *pvSrc;
    uint64_t cbDst;
    void *pvDst;
};

struct SCustomResult
{
    uint64_t id;
    HRESULT hr;
};

// Requests of the custom formats, which the program decompresses.
class CCustomDecompressionQueue
{
public:
    // The queue's event: called (on the runtime's thread) whenever requests arrive.
    void SetEventCallback(PfnSetEvent pfnSet, void *pvEvent);
    // Up to cMax waiting requests; the count taken.
    uint32_t GetRequests1(uint32_t grf, uint32_t cMax, SCustomRequest *arequest);
    void SetRequestResults(uint32_t c, const SCustomResult *aresult);

    struct SState;

    // The runtime's own state.
    CCustomDecompressionQueue() = default;
    SState *m_pstate = nullptr;
};

class CFactory
{
public:
    HRESULT OpenFile(const char *pszPath, CFile **ppfile);
    HRESULT CreateQueue(const SQueueDesc &desc, CQueue **ppqueue);
    HRESULT SetStagingBufferSize(uint32_t cb);
    CCustomDecompressionQueue *PCustomDecompressionQueue();
    void Release();

    uint32_t m_cbStaging = 32u << 20;
};

using PfnGetFactory = HRESULT (*)(CFactory **ppfactory);
using PfnSetConfiguration1 = HRESULT (*)(const SConfiguration1 *pconfig);

// Test seam: installs the runtime in the program's folder, or removes it.
void Install();
void Uninstall();
// What the program last configured.
SConfiguration1 LastConfiguration();
// Requests the runtime has read, over all queues.
uint64_t RequestCount();

} // namespace dstorage
