#include "ne/file/dstoragebackend.h"

#include "extern/qvapp/Src/qvevent.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/dstorage/dstorage.h"
#include "extern/standin/modules/modules.h"
#include "ne/file/dsar.h"
#include "ne/file/fapath.h"
#include "ne/file/stagingbuffer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint64_t kitemRead = 0;
constexpr uint64_t kitemSignal = 1;
constexpr uint64_t kitemSubmit = 2;
constexpr uint64_t kitemStop = 3;

constexpr uint16_t kcIndexQueueItems = 128;
constexpr uint16_t kcRuntimeQueueItems = 8192;
constexpr int8_t kpriorityRuntimeNormal = 0;
constexpr const char *kpszIndexQueue = "QvStorage Index";
constexpr uint32_t kcbMiB = 1048576;
constexpr int kcchLogLine = 1024;

void SetEventThunk(void *pvEvent)
{
    static_cast<qv::QvEvent *>(pvEvent)->Set();
}

// The key of a path: its full form, normalised (lower case, "\" between folders).
std::string StrKeyOfPath(const char *pszPath, std::string *pstrHost)
{
    std::string strFull = pszPath;
    if (strFull.empty() || (strFull[0] != '/' && strFull[0] != '\\')) {
        char szCwd[4096];
        if (getcwd(szCwd, sizeof(szCwd)))
            strFull = std::string(szCwd) + "/" + strFull;
    }
    std::string strKey = strFull;
    FaNormalisePath(strKey.data(), true);
    strKey.resize(std::strlen(strKey.c_str()));
    // The host's own spelling, with ".." resolved the same way.
    std::string strHost = strFull;
    FaNormalisePath(strHost.data(), false);
    strHost.resize(std::strlen(strHost.c_str()));
    std::replace(strHost.begin(), strHost.end(), '\\', '/');
    *pstrHost = strHost;
    return strKey;
}

void CloseOpenFile(SStorageOpenFile *popen)
{
    if (popen->mode == kmodeStorageHandle && popen->fd >= 0)
        ::close(popen->fd);
    if (popen->mode == kmodeStorageRuntime && popen->pfile)
        popen->pfile->Release();
    *popen = {};
}

// Reads through the index queue, waiting for the data.
bool FReadThroughIndexQueue(dstorage::CQueue *pqueue, dstorage::CFile *pfile, uint64_t ib, void *pv,
                            uint32_t cb)
{
    dstorage::SRequest request;
    request.pfile = pfile;
    request.ibSource = ib;
    request.cbSource = cb;
    request.pvDest = pv;
    request.cbDest = cb;
    request.cbUncompressed = cb;
    request.pszName = "archive index";
    pqueue->EnqueueRequest(request);
    qv::QvEvent event(true);
    pqueue->EnqueueSetEvent(SetEventThunk, &event);
    pqueue->Submit();
    event.Wait();
    return !pqueue->FErrorSignalled();
}

DStorageBackend *s_pbackend = nullptr; // made by the file access manager's start

} // namespace

// The request ring of a queue: the enqueuing threads push, the worker
// consumes. The ring lock guards the counters.
struct DStorageQueue::SRing
{
    std::vector<SStorageItem> aitem;
    uint64_t cPushed = 0;
    uint64_t cConsumed = 0;
    uint64_t cPublished = 0;
    uint32_t iWrite = 0;
    uint32_t iRead = 0;
    uint32_t cCapacity = 0;
    int32_t cInUse = 0;
    int32_t cPublishedWaiting = 0;
    bool fSpace = true; // the space event
    bool fWork = false; // the work event
    std::mutex lock;
    std::condition_variable cv;
    std::thread thread;
};

// DStorageQueue

DStorageQueue::DStorageQueue(DStorageBackend *pbackend, const SStorageQueueDesc &desc)
    : m_strName(desc.pszName ? desc.pszName : ""), m_pbackend(pbackend), m_pring(new SRing)
{
    m_pring->cCapacity = std::max<uint32_t>(desc.cItem, 2);
    m_pring->aitem.resize(m_pring->cCapacity);
    m_pstaging = new DecompressStagingBuffer(pbackend, uint32_t(std::max(desc.cbStaging, 0)),
                                             pbackend->m_texture, desc.pszName);
    m_pring->thread = std::thread([this] { WorkerMain(); });
}

DStorageQueue::~DStorageQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        SStorageItem item;
        item.type = kitemStop;
        Push(item, true);
    }
    m_pring->thread.join();
    delete m_pstaging;
    if (m_pqueueRuntime)
        m_pqueueRuntime->Release();
    delete m_pring;
}

void DStorageQueue::Publish()
{
    SRing &ring = *m_pring;
    ring.cPublished = ring.cPushed;
    ring.cPublishedWaiting = int32_t(ring.cPushed - ring.cConsumed);
    if (ring.cPublishedWaiting != 0) {
        ring.fWork = true;
        ring.cv.notify_all();
    }
}

int64_t DStorageQueue::Push(const SStorageItem &item, bool fPublish)
{
    SRing &ring = *m_pring;
    std::unique_lock<std::mutex> lock(ring.lock);
    ring.cv.wait(lock, [&] { return ring.fSpace; });
    ring.aitem[ring.iWrite] = item;
    const int64_t cPushed = int64_t(++ring.cPushed);
    ring.iWrite = ring.iWrite + 1 == ring.cCapacity ? 0 : ring.iWrite + 1;
    if (++ring.cInUse == int32_t(ring.cCapacity))
        ring.fSpace = false;
    // Published in batches: a submit, or a ring at least half full with
    // nothing published still waiting.
    if (fPublish || (ring.cInUse * 2 >= int32_t(ring.cCapacity) && ring.cPublishedWaiting == 0))
        Publish();
    return cPushed;
}

int64_t DStorageQueue::EnqueueRead(void *pvDst, uint32_t handle, uint64_t ib, uint64_t cb, uint32_t *pcbRead,
                                   uint32_t destKind)
{
    SStorageItem item;
    item.pvDst = pvDst;
    item.destKind = destKind;
    item.pcbRead = pcbRead;
    return EnqueueReadItem(&item, handle, ib, cb);
}

int64_t DStorageQueue::EnqueueTextureRead(d3d12::CResource *ptex, uint32_t subresource,
                                          const SStorageBox *pbox, uint32_t handle, uint64_t ib, uint64_t cb)
{
    SStorageItem item;
    item.pvDst = ptex;
    item.subresource = subresource;
    item.fBox = pbox != nullptr;
    if (pbox)
        item.box = *pbox;
    item.destKind = pbox ? kdestStorageTextureRegion : kdestStorageTextureSubresource;
    return ptex ? EnqueueReadItem(&item, handle, ib, cb) : EnqueueReadItem(&item, 0, ib, cb);
}

int64_t DStorageQueue::EnqueueReadItem(SStorageItem *pitem, uint32_t handle, uint64_t ib, uint64_t cb)
{
    std::lock_guard<std::mutex> lock(m_lock);
    {
        std::lock_guard<std::mutex> lockBackend(m_pbackend->m_lock);
        pitem->pfile = m_pbackend->PFileOfHandle(handle);
    }
    if (!pitem->pfile) {
        m_pbackend->Log("Reading from invalid file handle.\n");
        return -1;
    }
    pitem->type = kitemRead;
    pitem->ib = ib;
    pitem->cb = uint32_t(cb);
    ++m_cRead;
    return Push(*pitem, false);
}

void DStorageQueue::EnqueueSignal(qv::QvEvent *pevent, uint64_t *pqw, uint64_t qw)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (pevent)
        pevent->Reset();
    SStorageItem item;
    item.type = kitemSignal;
    item.pevent = pevent;
    item.pqwSignal = pqw;
    item.qwSignal = qw;
    ++m_cSignal;
    Push(item, false);
}

void DStorageQueue::Submit()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_cRead == 0 && m_cSignal == 0)
        return;
    SStorageItem item;
    item.type = kitemSubmit;
    Push(item, true);
    m_cRead = 0;
    m_cSignal = 0;
}

void DStorageQueue::WorkerMain()
{
    SRing &ring = *m_pring;
    for (;;) {
        SStorageItem item;
        {
            std::unique_lock<std::mutex> lock(ring.lock);
            ring.cv.wait(lock, [&] { return ring.fWork; });
            item = ring.aitem[ring.iRead];
        }
        switch (item.type) {
        case kitemRead:
            ProcessRead(item);
            break;
        case kitemSignal:
            m_pstaging->Signal(item.pevent, item.pqwSignal, item.qwSignal);
            break;
        case kitemSubmit:
            m_pstaging->Flush();
            break;
        default:
            break;
        }
        std::lock_guard<std::mutex> lock(ring.lock);
        ring.iRead = ring.iRead + 1 == ring.cCapacity ? 0 : ring.iRead + 1;
        ++ring.cConsumed;
        --ring.cInUse;
        if (--ring.cPublishedWaiting <= 0) {
            ring.cPublishedWaiting = 0;
            ring.fWork = false;
        }
        ring.fSpace = true;
        ring.cv.notify_all();
        if (item.type == kitemStop)
            return;
    }
}

void DStorageQueue::ProcessRead(const SStorageItem &item)
{
    const SStorageFile &file = *item.pfile;
    const bool fTexture =
        item.destKind == kdestStorageTextureRegion || item.destKind == kdestStorageTextureSubresource;
    auto *ptex = static_cast<d3d12::CResource *>(fTexture ? item.pvDst : nullptr);
    const SStorageBox *pbox = item.fBox ? &item.box : nullptr;
    // The size read tells what arrives: a range past the end reads only what is there, and a
    // read that fails reads nothing (its completion may say so later, before the signals after
    // it), so a caller never takes bytes that did not arrive for data.
    uint32_t *pcbRead = item.pcbRead;
    auto setRead = [pcbRead](uint64_t cb) {
        if (pcbRead)
            __atomic_store_n(pcbRead, uint32_t(cb), __ATOMIC_SEQ_CST);
    };
    if (file.kind == 0) {
        const uint64_t cb = item.ib >= file.cb ? 0 : std::min(item.cb, file.cb - item.ib);
        setRead(cb);
        if (fTexture)
            m_pstaging->ReadTexture(ptex, item.subresource, pbox, file.open, item.ib, cb);
        else if (!m_pstaging->ReadPlain(item.pvDst, file.open, item.ib, cb, pcbRead))
            setRead(0);
        return;
    }
    const CDsarIndex &index = *file.pindex;
    setRead(0);
    if (item.cb == 0 || item.ib >= index.m_cbLogical || item.cb > index.m_cbLogical - item.ib)
        return; // outside the logical range: nothing to read
    const int iFirst = index.IChunkOf(item.ib);
    const int iLast = index.IChunkOf(item.ib + item.cb - 1);
    if (iFirst < 0 || iLast < iFirst)
        return;
    const uint32_t ibInFirst = uint32_t(item.ib - index.m_achunk[size_t(iFirst)].ibLogical);
    if (fTexture) {
        m_pstaging->ReadTextureChunks(ptex, item.subresource, pbox, file.open,
                                      &index.m_achunk[size_t(iFirst)], uint32_t(iLast - iFirst + 1),
                                      ibInFirst, item.cb);
        return;
    }
    auto *pbDst = static_cast<uint8_t *>(item.pvDst);
    uint64_t ib = item.ib;
    const uint64_t ibEnd = item.ib + item.cb;
    setRead(item.cb);
    bool fOk = true;
    for (int i = iFirst; i <= iLast; ++i) {
        const SDsarChunk &chunk = index.m_achunk[size_t(i)];
        const uint64_t ibPartEnd = std::min(ibEnd, chunk.ibLogical + chunk.cbLogical);
        const uint32_t cbPart = uint32_t(ibPartEnd - ib);
        fOk &= m_pstaging->ReadChunk(pbDst, item.destKind == kdestStorageMemoryStaged, file.open, chunk,
                                     uint32_t(ib - chunk.ibLogical), cbPart, pcbRead);
        pbDst += cbPart;
        ib = ibPartEnd;
    }
    if (!fOk)
        setRead(0);
}

bool DStorageQueue::FSwitchToRuntime(dstorage::CFactory *pfactory, d3d12::CDevice *pdevice)
{
    // Everything queued before completes on the CPU path first.
    qv::QvEvent event(true);
    SStorageItem item;
    item.type = kitemSignal;
    item.pevent = &event;
    Push(item, false);
    item = {};
    item.type = kitemSubmit;
    Push(item, true);
    event.Wait();
    dstorage::CQueue *pqueue = nullptr;
    const dstorage::HRESULT hr = pfactory->CreateQueue(
        {kcRuntimeQueueItems, kpriorityRuntimeNormal, m_strName.c_str(), pdevice}, &pqueue);
    if (hr != dstorage::kOk) {
        m_pbackend->Log("DirectStorage queue creation failed (hr=0x%08x); using fallback.\n", uint32_t(hr));
        return false;
    }
    m_pqueueRuntime = pqueue;
    m_pstaging->AttachQueue(pqueue);
    return true;
}

// DStorageBackend

DStorageBackend *DStorageBackend::Create()
{
    return new DStorageBackend;
}

DStorageBackend::~DStorageBackend()
{
    for (DStorageQueue *pqueue : m_setpqueue)
        delete pqueue;
    StopRuntime();
    for (SStorageFile *pfile : m_apfile) {
        CloseOpenFile(&pfile->open);
        delete pfile->pindex;
        delete pfile;
    }
    if (m_hmod)
        modules::Free(m_hmod);
}

void DStorageBackend::SetLogCallback(PFNSTORAGELOG pfn, void *pvUser)
{
    m_pfnLog = pfn;
    m_pvLogUser = pvUser;
}

void DStorageBackend::Log(const char *pszFormat, ...)
{
    if (!m_pfnLog)
        return;
    char sz[kcchLogLine];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(sz, sizeof(sz), pszFormat, args);
    va_end(args);
    const size_t cch = std::strlen(sz);
    if (cch > 0 && sz[cch - 1] == '\n')
        sz[cch - 1] = 0;
    m_pfnLog(sz, m_pvLogUser);
}

DStorageQueue *DStorageBackend::CreateQueue(const SStorageQueueDesc &desc)
{
    auto *pqueue = new DStorageQueue(this, desc);
    if (m_fRuntime) {
        std::lock_guard<std::mutex> lock(pqueue->m_lock);
        pqueue->FSwitchToRuntime(m_pfactory, m_pdevice);
    }
    m_setpqueue.insert(pqueue);
    return pqueue;
}

SStorageFile *DStorageBackend::PFileOfHandle(uint32_t handle)
{
    return handle == 0 || handle > m_apfile.size() ? nullptr : m_apfile[handle - 1];
}

bool DStorageBackend::FOpenHandle(SStorageFile *pfile)
{
    SStorageOpenFile open;
    if (m_fRuntime) {
        if (m_pfactory->OpenFile(pfile->strPath.c_str(), &open.pfile) != dstorage::kOk)
            return false;
        open.mode = kmodeStorageRuntime;
    } else {
        open.fd = ::open(pfile->strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (open.fd < 0)
            return false;
        // Only files hold bytes to read; a folder is not opened.
        struct stat st;
        if (::fstat(open.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(open.fd);
            return false;
        }
        open.mode = kmodeStorageHandle;
    }
    pfile->open = open;
    return true;
}

bool DStorageBackend::FOpenContent(SStorageFile *pfile)
{
    if (!FOpenHandle(pfile))
        return false;
    uint64_t cbFile = 0;
    if (pfile->open.mode == kmodeStorageHandle) {
        struct stat st;
        cbFile = ::fstat(pfile->open.fd, &st) == 0 ? uint64_t(st.st_size) : 0;
    } else {
        uint32_t cbHigh = 0;
        uint32_t cbLow = 0;
        pfile->open.pfile->GetFileInformation(&cbHigh, &cbLow);
        cbFile = uint64_t(cbHigh) << 32 | cbLow;
    }
    delete pfile->pindex;
    pfile->pindex = nullptr;
    const int result = ReadArchiveIndex(pfile, cbFile);
    if (result == 1 || result == 3) {
        CloseOpenFile(&pfile->open);
        return false;
    }
    pfile->kind = result == 0 ? 1 : 0;
    pfile->cb = cbFile;
    return true;
}

int DStorageBackend::ReadArchiveIndex(SStorageFile *pfile, uint64_t cbFile)
{
    if (pfile->open.mode == kmodeStorageHandle) {
        CDsarIndex *pindex = nullptr;
        switch (DsarReadIndex(pfile->open.fd, cbFile, &pindex)) {
        case DSARK_Loaded:
            pfile->pindex = pindex;
            return 0;
        case DSARK_Plain:
            return 2;
        case DSARK_Unsupported:
            return 3;
        default:
            return 1; // an index that does not check out is never read outside itself
        }
    }
    uint8_t abHeader[kcbDsarHeader];
    if (cbFile < sizeof(abHeader))
        return 2;
    if (!FReadThroughIndexQueue(m_pqueueIndex, pfile->open.pfile, 0, abHeader, sizeof(abHeader)))
        return 1;
    auto pindex = std::make_unique<CDsarIndex>();
    dsark result = DsarParseIndex(abHeader, sizeof(abHeader), cbFile, pindex.get());
    if (result == DSARK_Plain)
        return 2;
    if (result == DSARK_Unsupported)
        return 3;
    uint32_t cbIndex;
    std::memcpy(&cbIndex, abHeader + 12, sizeof(cbIndex));
    if (cbIndex > cbFile || cbIndex < uint32_t(kcbDsarIndexHeader))
        return 1;
    std::vector<uint8_t> abIndex(cbIndex);
    std::memcpy(abIndex.data(), abHeader, sizeof(abHeader));
    if (!FReadThroughIndexQueue(m_pqueueIndex, pfile->open.pfile, sizeof(abHeader),
                                abIndex.data() + sizeof(abHeader), cbIndex - uint32_t(sizeof(abHeader)))) {
        dstorage::SErrorRecord error;
        m_pqueueIndex->RetrieveErrorRecord(&error);
        Log("DirectStorage error reading archive index, hr: %08x\n", uint32_t(error.hrFirst));
        if (error.fRequest)
            Log("  File: '%s', Name: '%s'\n", error.fileName.c_str(), error.requestName.c_str());
        return 1;
    }
    if (DsarParseIndex(abIndex.data(), cbIndex, cbFile, pindex.get()) != DSARK_Loaded)
        return 1;
    pfile->pindex = pindex.release();
    return 0;
}

uint32_t DStorageBackend::OpenFile(const char *pszPath)
{
    if (!pszPath || !*pszPath)
        return 0;
    std::string strHost;
    const std::string strKey = StrKeyOfPath(pszPath, &strHost);
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_mpkeyfile.find(strKey);
    if (it != m_mpkeyfile.end()) {
        SStorageFile *pfile = it->second;
        // Opened afresh, a file may have been rewritten since: its size and index are read again.
        if (pfile->cOpen == 0 && !FOpenContent(pfile))
            return 0;
        ++pfile->cOpen;
        return uint32_t(pfile->ihandle + 1);
    }
    auto *pfile = new SStorageFile;
    pfile->strKey = strKey;
    pfile->strPath = strHost;
    if (!FOpenContent(pfile)) {
        delete pfile;
        return 0;
    }
    pfile->cOpen = 1;
    pfile->ihandle = int32_t(m_apfile.size());
    m_apfile.push_back(pfile);
    m_mpkeyfile[strKey] = pfile;
    return uint32_t(pfile->ihandle + 1);
}

int64_t DStorageBackend::FileSize(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const SStorageFile *pfile = PFileOfHandle(handle);
    if (!pfile)
        return -1;
    return pfile->kind == 1 ? int64_t(pfile->pindex->m_cbLogical) : int64_t(pfile->cb);
}

void DStorageBackend::CloseFile(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_lock);
    SStorageFile *pfile = PFileOfHandle(handle);
    if (!pfile || pfile->cOpen <= 0)
        return;
    if (--pfile->cOpen == 0)
        CloseOpenFile(&pfile->open);
}

void DStorageBackend::StopRuntime()
{
    if (m_pqueueIndex)
        m_pqueueIndex->Release();
    m_pqueueIndex = nullptr;
    if (m_ppool)
        DecompressPoolDestroy(m_ppool);
    m_ppool = nullptr;
    m_cThreadDecompress = 1;
}

bool DStorageBackend::Init(d3d12::CDevice *pdevice, const SStorageConfig &config)
{
    if (m_fRuntime)
        return true;
    if (!m_hmod) {
        m_hmod = modules::Load(modules::ProgramFolder() + dstorage::kszLibrary);
        if (!m_hmod) {
            Log("DirectStorage runtime (dstorage.dll) not found.\n");
            return false;
        }
        m_pfnSetConfiguration1 =
            reinterpret_cast<void *>(modules::GetProc(m_hmod, dstorage::kszSetConfiguration1));
        m_pfnGetFactory = reinterpret_cast<void *>(modules::GetProc(m_hmod, dstorage::kszGetFactory));
        if (!m_pfnSetConfiguration1 || !m_pfnGetFactory) {
            modules::Free(m_hmod);
            m_hmod = nullptr;
            Log("DirectStorage runtime (dstorage.dll) functions not found.\n");
            return false;
        }
    }
    m_pdevice = pdevice;
    dstorage::SConfiguration1 configRuntime = {};
    configRuntime.numBuiltInCpuDecompressionThreads = -1; // every CPU decompression is ours
    configRuntime.disableGpuDecompression = config.fDisableGpuDecompression;
    if (config.fForceFileBuffering) {
        configRuntime.disableBypassIO = true;
        configRuntime.forceFileBuffering = true;
    }
    reinterpret_cast<dstorage::PfnSetConfiguration1>(m_pfnSetConfiguration1)(&configRuntime);
    if (reinterpret_cast<dstorage::PfnGetFactory>(m_pfnGetFactory)(&m_pfactory) != dstorage::kOk ||
        !m_pfactory)
        return false;
    if (config.cmibStaging != 0) {
        m_texture.cbRuntimeStaging = std::max(config.cmibStaging * kcbMiB, kcbMiB);
        m_pfactory->SetStagingBufferSize(m_texture.cbRuntimeStaging);
    }
    m_pqueueCustom = m_pfactory->PCustomDecompressionQueue();
    const uint32_t cCore = std::max(1u, std::thread::hardware_concurrency());
    m_cThreadDecompress = std::max(1u, std::min(3u, cCore / 3));
    m_ppool = PDecompressPoolCreate(this, m_cThreadDecompress);
    if (m_pfactory->CreateQueue({kcIndexQueueItems, kpriorityRuntimeNormal, kpszIndexQueue, pdevice},
                                &m_pqueueIndex) != dstorage::kOk) {
        StopRuntime();
        return false;
    }
    // Every queue drains and moves onto the runtime, under its lock.
    std::vector<std::unique_lock<std::mutex>> alock;
    for (DStorageQueue *pqueue : m_setpqueue)
        alock.emplace_back(pqueue->m_lock);
    bool fAll = true;
    for (DStorageQueue *pqueue : m_setpqueue)
        fAll = pqueue->FSwitchToRuntime(m_pfactory, pdevice) && fAll;
    if (fAll) {
        m_fRuntime = true;
        std::lock_guard<std::mutex> lock(m_lock);
        for (SStorageFile *pfile : m_apfile) {
            if (pfile->cOpen <= 0 || pfile->open.mode != kmodeStorageHandle)
                continue;
            CloseOpenFile(&pfile->open);
            if (!FOpenHandle(pfile))
                Log("Reopening file '%s' w/ DirectStorage failed. Likely fatal.\n", pfile->strPath.c_str());
        }
        return true;
    }
    // The queues that moved go back to the CPU path.
    for (DStorageQueue *pqueue : m_setpqueue) {
        if (pqueue->m_pqueueRuntime) {
            pqueue->m_pstaging->AttachQueue(nullptr);
            pqueue->m_pqueueRuntime->Release();
            pqueue->m_pqueueRuntime = nullptr;
        }
    }
    StopRuntime();
    return false;
}

DStorageBackend *PStorageBackend()
{
    return s_pbackend;
}

void SetStorageBackend(DStorageBackend *pbackend)
{
    s_pbackend = pbackend;
}
