#include "extern/standin/dstorage/dstorage.h"

#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/modules/modules.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dstorage {

namespace {

std::mutex s_lockConfig;
SConfiguration1 s_config = {};
std::atomic<uint64_t> s_cRequest{0};

} // namespace

// The custom queue: requests wait until the program takes them, then until it reports them.
struct CCustomDecompressionQueue::SState
{
    std::mutex lock;
    std::condition_variable cvResult;
    PfnSetEvent pfnSet = nullptr;
    void *pvEvent = nullptr;
    std::deque<SCustomRequest> arequestWaiting;
    std::map<uint64_t, HRESULT> mpidhr; // reported results not yet collected
    uint64_t idNext = 1;
};

namespace {

CCustomDecompressionQueue *PCustomQueue()
{
    static CCustomDecompressionQueue *s_pqueue = [] {
        auto *pqueue = new CCustomDecompressionQueue;
        pqueue->m_pstate = new CCustomDecompressionQueue::SState;
        return pqueue;
    }();
    return s_pqueue;
}

// Hands one request to the program and waits for its result; fails when nobody listens.
HRESULT HrDecompressByProgram(uint8_t format, uint32_t grf, const std::vector<uint8_t> &abSrc, void *pvDst,
                              uint64_t cbDst)
{
    CCustomDecompressionQueue::SState &st = *PCustomQueue()->m_pstate;
    std::unique_lock<std::mutex> lock(st.lock);
    if (!st.pfnSet)
        return kErrFail;
    const uint64_t id = st.idNext++;
    st.arequestWaiting.push_back({id, format, grf, abSrc.size(), abSrc.data(), cbDst, pvDst});
    PfnSetEvent pfnSet = st.pfnSet;
    void *pvEvent = st.pvEvent;
    lock.unlock();
    pfnSet(pvEvent);
    lock.lock();
    st.cvResult.wait(lock, [&] { return st.mpidhr.count(id) != 0; });
    const HRESULT hr = st.mpidhr[id];
    st.mpidhr.erase(id);
    return hr;
}

bool FReadAll(int fd, uint64_t ib, uint8_t *pb, uint64_t cb)
{
    uint64_t cbDone = 0;
    while (cbDone < cb) {
        const ssize_t cbGot = ::pread(fd, pb + cbDone, cb - cbDone, off_t(ib + cbDone));
        if (cbGot <= 0)
            return false;
        cbDone += uint64_t(cbGot);
    }
    return true;
}

// Writes tight rows of texel data into a texture: one subresource's box, or whole
// subresources from the first one on.
HRESULT HrWriteTexture(const SRequest &request, const uint8_t *pb, uint64_t cb)
{
    d3d12::CResource *ptex = request.ptexture;
    if (!ptex || !ptex->FTexture())
        return kErrInvalidArg;
    const d3d12::SResourceDesc &desc = ptex->Desc();
    const uint32_t cbPixel = d3d12::CbPixel(desc.format);
    const uint32_t rowPitch = ptex->RowPitch();
    SBox box = {0, 0, 0, desc.width, desc.height, 1};
    uint32_t cSlice = 1;
    if (request.destKind == DestKind::TextureRegion) {
        box = request.box;
        if (box.right > desc.width || box.bottom > desc.height || box.left >= box.right ||
            box.top >= box.bottom)
            return kErrInvalidArg;
    } else {
        const uint64_t cbSlice = uint64_t(desc.width) * cbPixel * desc.height;
        cSlice = uint32_t((cb + cbSlice - 1) / cbSlice);
    }
    const uint64_t cbRow = uint64_t(box.right - box.left) * cbPixel;
    const uint32_t cRow = box.bottom - box.top;
    if (request.subresource + cSlice > desc.arraySize || cb < cbRow * cRow * cSlice)
        return kErrInvalidArg;
    for (uint32_t iSlice = 0; iSlice < cSlice; ++iSlice) {
        for (uint32_t y = 0; y < cRow; ++y) {
            uint8_t *pbRow = ptex->PbData() +
                             (uint64_t(request.subresource + iSlice) * desc.height + box.top + y) * rowPitch +
                             uint64_t(box.left) * cbPixel;
            std::memcpy(pbRow, pb + (uint64_t(iSlice) * cRow + y) * cbRow, cbRow);
        }
    }
    return kOk;
}

HRESULT HrExecute(const SRequest &request)
{
    s_cRequest.fetch_add(1);
    if (!request.pfile || request.pfile->m_fd < 0)
        return kErrInvalidArg;
    const int fd = request.pfile->m_fd;
    const bool fMemory = request.destKind == DestKind::Memory;
    if (fMemory && (!request.pvDest || request.cbDest < request.cbUncompressed))
        return kErrInvalidArg;
    std::vector<uint8_t> abSrc(request.cbSource);
    if (!FReadAll(fd, request.ibSource, abSrc.data(), abSrc.size()))
        return kErrFail;
    std::vector<uint8_t> abOut;
    uint8_t *pbOut = static_cast<uint8_t *>(request.pvDest);
    if (!fMemory) {
        abOut.resize(request.cbUncompressed);
        pbOut = abOut.data();
    }
    if (request.compressionFormat == kfmtNone) {
        if (request.cbSource != request.cbUncompressed)
            return kErrInvalidArg;
        std::memcpy(pbOut, abSrc.data(), abSrc.size());
    } else if (request.compressionFormat >= kfmtCustomFirst) {
        const HRESULT hr =
            HrDecompressByProgram(request.compressionFormat, fMemory ? 0 : kgrfCustomDestInUploadHeap, abSrc,
                                  pbOut, request.cbUncompressed);
        if (hr != kOk)
            return hr;
    } else {
        // No decoder of its own: built-in CPU decompression is off and there is no GPU.
        return kErrFail;
    }
    return fMemory ? kOk : HrWriteTexture(request, pbOut, request.cbUncompressed);
}

} // namespace

// CFile

HRESULT CFile::GetFileInformation(uint32_t *pcbHigh, uint32_t *pcbLow)
{
    if (m_fd < 0)
        return kErrInvalidArg;
    *pcbHigh = uint32_t(m_cb >> 32);
    *pcbLow = uint32_t(m_cb);
    return kOk;
}

void CFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CFile::Release()
{
    Close();
    delete this;
}

// CQueue: items run in order on the queue's thread once submitted.
struct CQueue::SState
{
    struct SItem
    {
        bool fRequest;
        SRequest request;
        std::string strName;
        std::string strFile;
        PfnSetEvent pfnSet;
        void *pvEvent;
    };
    std::mutex lock;
    std::condition_variable cv;
    std::vector<SItem> aitemEnqueued; // not yet submitted
    std::deque<SItem> aitemSubmitted;
    bool fStop = false;
    SErrorRecord error;
    std::thread thread;

    void Run()
    {
        std::unique_lock<std::mutex> lk(lock);
        for (;;) {
            cv.wait(lk, [&] { return fStop || !aitemSubmitted.empty(); });
            if (aitemSubmitted.empty())
                return;
            SItem item = std::move(aitemSubmitted.front());
            aitemSubmitted.pop_front();
            lk.unlock();
            if (item.fRequest) {
                const HRESULT hr = HrExecute(item.request);
                lk.lock();
                if (hr != kOk && error.failureCount++ == 0) {
                    error.hrFirst = hr;
                    error.fRequest = true;
                    error.fileName = item.strFile;
                    error.requestName = item.strName;
                }
            } else {
                item.pfnSet(item.pvEvent);
                lk.lock();
            }
        }
    }
};

void CQueue::EnqueueRequest(const SRequest &request)
{
    SState::SItem item = {true,
                          request,
                          request.pszName ? request.pszName : "",
                          request.pfile ? request.pfile->m_strPath : "",
                          nullptr,
                          nullptr};
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    m_pstate->aitemEnqueued.push_back(std::move(item));
}

void CQueue::EnqueueSetEvent(PfnSetEvent pfnSet, void *pvEvent)
{
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    m_pstate->aitemEnqueued.push_back({false, {}, {}, {}, pfnSet, pvEvent});
}

void CQueue::Submit()
{
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    for (SState::SItem &item : m_pstate->aitemEnqueued)
        m_pstate->aitemSubmitted.push_back(std::move(item));
    m_pstate->aitemEnqueued.clear();
    m_pstate->cv.notify_one();
}

bool CQueue::FErrorSignalled()
{
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    return m_pstate->error.failureCount != 0;
}

void CQueue::RetrieveErrorRecord(SErrorRecord *precord)
{
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    *precord = m_pstate->error;
}

void CQueue::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_pstate->lock);
        m_pstate->fStop = true;
        m_pstate->cv.notify_one();
    }
    m_pstate->thread.join();
    delete m_pstate;
    delete this;
}

// CCustomDecompressionQueue

void CCustomDecompressionQueue::SetEventCallback(PfnSetEvent pfnSet, void *pvEvent)
{
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    m_pstate->pfnSet = pfnSet;
    m_pstate->pvEvent = pvEvent;
}

uint32_t CCustomDecompressionQueue::GetRequests1(uint32_t grf, uint32_t cMax, SCustomRequest *arequest)
{
    if (!(grf & kgrfGetCustom))
        return 0;
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    uint32_t c = 0;
    while (c < cMax && !m_pstate->arequestWaiting.empty()) {
        arequest[c++] = m_pstate->arequestWaiting.front();
        m_pstate->arequestWaiting.pop_front();
    }
    return c;
}

void CCustomDecompressionQueue::SetRequestResults(uint32_t c, const SCustomResult *aresult)
{
    std::lock_guard<std::mutex> lock(m_pstate->lock);
    for (uint32_t i = 0; i < c; ++i)
        m_pstate->mpidhr[aresult[i].id] = aresult[i].hr;
    m_pstate->cvResult.notify_all();
}

// CFactory

HRESULT CFactory::OpenFile(const char *pszPath, CFile **ppfile)
{
    *ppfile = nullptr;
    const int fd = pszPath ? ::open(pszPath, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return kErrFileNotFound;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kErrFileNotFound;
    }
    auto *pfile = new CFile;
    pfile->m_fd = fd;
    pfile->m_cb = uint64_t(st.st_size);
    pfile->m_strPath = pszPath;
    *ppfile = pfile;
    return kOk;
}

HRESULT CFactory::CreateQueue(const SQueueDesc &desc, CQueue **ppqueue)
{
    *ppqueue = nullptr;
    if (desc.capacity == 0 || !desc.pdevice)
        return kErrInvalidArg;
    auto *pqueue = new CQueue;
    pqueue->m_pstate = new CQueue::SState;
    pqueue->m_pstate->thread = std::thread([pstate = pqueue->m_pstate] { pstate->Run(); });
    *ppqueue = pqueue;
    return kOk;
}

HRESULT CFactory::SetStagingBufferSize(uint32_t cb)
{
    if (cb == 0)
        return kErrInvalidArg;
    m_cbStaging = cb;
    return kOk;
}

CCustomDecompressionQueue *CFactory::PCustomDecompressionQueue()
{
    return PCustomQueue();
}

void CFactory::Release() {}

HRESULT GetFactory(CFactory **ppfactory)
{
    static CFactory s_factory;
    *ppfactory = &s_factory;
    return kOk;
}

namespace {

HRESULT SetConfiguration1(const SConfiguration1 *pconfig)
{
    if (!pconfig)
        return kErrInvalidArg;
    std::lock_guard<std::mutex> lock(s_lockConfig);
    s_config = *pconfig;
    return kOk;
}

} // namespace

void Install()
{
    modules::SImage image;
    image.procs[kszGetFactory] = reinterpret_cast<modules::PfnProc>(&GetFactory);
    image.procs[kszSetConfiguration1] = reinterpret_cast<modules::PfnProc>(&SetConfiguration1);
    modules::Install(modules::ProgramFolder() + kszLibrary, image);
}

void Uninstall()
{
    modules::Uninstall(modules::ProgramFolder() + kszLibrary);
}

SConfiguration1 LastConfiguration()
{
    std::lock_guard<std::mutex> lock(s_lockConfig);
    return s_config;
}

uint64_t RequestCount()
{
    return s_cRequest.load();
}

} // namespace dstorage
