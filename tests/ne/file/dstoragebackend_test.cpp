#include "extern/qvapp/Src/qvevent.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/dstorage/dstorage.h"
#include "ne/file/dsar.h"
#include "ne/file/dstoragebackend.h"
#include "ne/file/stagingbuffer.h"
#include "ne/file/textureupload.h"
#include "tests/ne/file/installdir.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kcbChunk = 4096;

std::string Bytes(size_t cb, uint32_t seed)
{
    std::string bytes(cb, '\0');
    std::mt19937 rng(seed);
    for (size_t ib = 0; ib < cb; ++ib)
        bytes[ib] = (ib / 300) % 2 ? char(rng()) : char(ib / 5);
    return bytes;
}

struct SLogLines
{
    std::mutex lock;
    std::vector<std::string> astr;
    bool FHas(const std::string &str)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::any_of(astr.begin(), astr.end(), [&](const std::string &s) { return s.find(str) == 0; });
    }
};

void CollectLine(const char *psz, void *pv)
{
    auto *plines = static_cast<SLogLines *>(pv);
    std::lock_guard<std::mutex> guard(plines->lock);
    plines->astr.emplace_back(psz);
}

// A backend with one queue, as the file access manager makes it (smaller).
struct SBackend
{
    explicit SBackend(int32_t cbStaging = 1 << 20)
    {
        pbackend = DStorageBackend::Create();
        pbackend->SetLogCallback(CollectLine, &lines);
        puploader = PTextureUploaderCreate();
        pbackend->m_texture.pfn = UploadTextureSubresource;
        pbackend->m_texture.pvUser = puploader;
        pqueue = pbackend->CreateQueue({64, cbStaging, "Test"});
    }
    ~SBackend()
    {
        delete pbackend;
        TextureUploaderDestroy(puploader);
    }
    // A blocking read as the file access manager makes it: the size read.
    uint32_t ReadInto(std::string *pstr, uint32_t handle, uint64_t ib, uint32_t destKind = kdestStorageMemory)
    {
        uint32_t cbRead = ~0u;
        EXPECT_GE(pqueue->EnqueueRead(pstr->data(), handle, ib, pstr->size(), &cbRead, destKind), 0);
        qv::QvEvent event(true, true);
        pqueue->EnqueueSignal(&event, nullptr, 0);
        pqueue->Submit();
        event.Wait();
        return cbRead;
    }
    // One that must deliver everything.
    std::string Read(uint32_t handle, uint64_t ib, uint64_t cb, uint32_t destKind = kdestStorageMemory)
    {
        std::string str(cb, '\0');
        EXPECT_EQ(ReadInto(&str, handle, ib, destKind), cb);
        return str;
    }
    SLogLines lines;
    DStorageBackend *pbackend;
    STextureUploader *puploader;
    DStorageQueue *pqueue;
};

std::string WriteContainer(const std::string &dir, const char *pszName, const std::string &data,
                           uint8_t format)
{
    std::string wrapped;
    EXPECT_TRUE(FDsarWrap(data, format, kcbChunk, &wrapped));
    const std::string path = dir + "/" + pszName;
    qmtest::WriteFile(path, wrapped);
    return path;
}

struct SDevice
{
    SDevice()
    {
        void *pv = nullptr;
        EXPECT_EQ(d3d12::D3D12CreateDevice(nullptr, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pv),
                  d3d12::kOk);
        pdevice = static_cast<d3d12::CDevice *>(pv);
    }
    ~SDevice() { pdevice->Release(); }
    d3d12::CResource *PTexture(uint32_t cSlice)
    {
        d3d12::SResourceDesc desc;
        desc.width = 4;
        desc.height = 4;
        desc.format = d3d12::kFormatR8G8B8A8;
        desc.arraySize = cSlice;
        d3d12::CResource *ptex = nullptr;
        EXPECT_EQ(pdevice->CreateCommittedResource(desc, &ptex), d3d12::kOk);
        return ptex;
    }
    d3d12::CDevice *pdevice;
};

// The 4x4 texels of one slice, tight rows.
std::string Texels(const d3d12::CResource *ptex, uint32_t iSlice)
{
    std::string str;
    for (uint32_t y = 0; y < 4; ++y)
        str.append(reinterpret_cast<const char *>(ptex->PbData()) + (iSlice * 4 + y) * ptex->RowPitch(), 16);
    return str;
}

} // namespace

TEST(StorageBackend, PlainFilesAndContainersReadOnTheCpuPath)
{
    const std::string dir = qmtest::MakeTempDir("storage");
    const std::string data = Bytes(5 * kcbChunk + 123, 7);
    qmtest::WriteFile(dir + "/short.bin", std::string(23, 'x'));
    SBackend b;
    EXPECT_FALSE(b.pbackend->Init(nullptr, {}));
    EXPECT_TRUE(b.lines.FHas("DirectStorage runtime (dstorage.dll) not found."));

    const uint32_t hShort = b.pbackend->OpenFile((dir + "/short.bin").c_str());
    ASSERT_NE(hShort, 0u);
    EXPECT_EQ(b.pbackend->FileSize(hShort), 23);
    EXPECT_EQ(b.Read(hShort, 20, 3), "xxx");

    for (const uint8_t format : {kfmtDsarStored, kfmtDsarZlib, kfmtDsarLz4}) {
        const std::string name = "c" + std::to_string(format) + ".dsar";
        const uint32_t h = b.pbackend->OpenFile(WriteContainer(dir, name.c_str(), data, format).c_str());
        ASSERT_NE(h, 0u) << name;
        EXPECT_EQ(b.pbackend->FileSize(h), int64_t(data.size()));
        // The end of one chunk and the start of the next; whole chunks; the tail.
        EXPECT_EQ(b.Read(h, kcbChunk - 10, 20), data.substr(kcbChunk - 10, 20)) << name;
        EXPECT_EQ(b.Read(h, 0, data.size()), data) << name;
        EXPECT_EQ(b.Read(h, 3 * kcbChunk + 5, 2 * kcbChunk + 100, kdestStorageMemoryStaged),
                  data.substr(3 * kcbChunk + 5, 2 * kcbChunk + 100))
            << name;
    }
    EXPECT_EQ(b.pqueue->EnqueueRead(nullptr, 0, 0, 1, nullptr, kdestStorageMemory), -1);
    EXPECT_TRUE(b.lines.FHas("Reading from invalid file handle."));
}

TEST(StorageBackend, SizeReadIsWhatArrivedOnTheCpuPath)
{
    const std::string dir = qmtest::MakeTempDir("storageshort");
    const std::string data = Bytes(3 * kcbChunk, 5);
    qmtest::WriteFile(dir + "/plain.bin", data);
    const std::string pathZ = WriteContainer(dir, "z.dsar", data, kfmtDsarZlib);
    SBackend b;
    const uint32_t hPlain = b.pbackend->OpenFile((dir + "/plain.bin").c_str());
    const uint32_t hZ = b.pbackend->OpenFile(pathZ.c_str());
    ASSERT_NE(hPlain, 0u);
    ASSERT_NE(hZ, 0u);
    std::string tail(20, '\0');
    EXPECT_EQ(b.ReadInto(&tail, hPlain, data.size() - 5), 5u) << "only the bytes before the end";
    EXPECT_EQ(tail.substr(0, 5), data.substr(data.size() - 5));

    // Both files lose their second half after they were opened: reads there deliver nothing,
    // and staged chunks are not copied out.
    qmtest::WriteFile(dir + "/plain.bin", data.substr(0, data.size() / 2));
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap(data, kfmtDsarZlib, kcbChunk, &wrapped));
    qmtest::WriteFile(pathZ, wrapped.substr(0, wrapped.size() / 2));
    const struct
    {
        uint32_t handle;
        uint64_t ib;
        uint32_t destKind;
    } kaCase[] = {{hPlain, 2 * kcbChunk, kdestStorageMemory},
                  {hZ, 2 * kcbChunk, kdestStorageMemory},
                  {hZ, 2 * kcbChunk + 7, kdestStorageMemoryStaged}};
    for (const auto &c : kaCase) {
        std::string back(100, '#');
        EXPECT_EQ(b.ReadInto(&back, c.handle, c.ib, c.destKind), 0u) << c.handle << " " << c.ib;
        EXPECT_EQ(back, std::string(100, '#')) << c.handle << " " << c.ib;
    }
    EXPECT_EQ(b.Read(hZ, 10, 30), data.substr(10, 30)) << "what is still there reads";

    // Opened again after the last close, a rewritten file has its new size.
    b.pbackend->CloseFile(hPlain);
    qmtest::WriteFile(dir + "/plain.bin", "rewritten");
    EXPECT_EQ(b.pbackend->OpenFile((dir + "/plain.bin").c_str()), hPlain);
    EXPECT_EQ(b.pbackend->FileSize(hPlain), 9);
    EXPECT_EQ(b.Read(hPlain, 0, 9), "rewritten");
    // A folder holds no bytes: it is not opened.
    EXPECT_EQ(b.pbackend->OpenFile(dir.c_str()), 0u);
}

TEST(StorageBackend, HandlesFollowThePathKeyAndSurviveTheLastClose)
{
    const std::string dir = qmtest::MakeTempDir("storagekeys");
    qmtest::WriteFile(dir + "/file.bin", "abc");
    SBackend b;
    const uint32_t h = b.pbackend->OpenFile((dir + "/file.bin").c_str());
    ASSERT_NE(h, 0u);
    std::string upper = dir + "/sub/../FILE.BIN";
    EXPECT_EQ(b.pbackend->OpenFile(upper.c_str()), h);
    b.pbackend->CloseFile(h);
    b.pbackend->CloseFile(h);
    EXPECT_EQ(b.pbackend->OpenFile((dir + "/file.bin").c_str()), h) << "the same number, opened afresh";
    EXPECT_EQ(b.Read(h, 0, 3), "abc");
    EXPECT_EQ(b.pbackend->OpenFile((dir + "/missing.bin").c_str()), 0u);
    EXPECT_EQ(b.pbackend->FileSize(0), -1);

    // Versions: bit 31 is not examined; another version cannot be opened.
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap("0123456789", kfmtDsarStored, 4, &wrapped));
    std::string high = wrapped;
    high[7] = char(uint8_t(high[7]) | 0x80);
    qmtest::WriteFile(dir + "/high.dsar", high);
    const uint32_t hHigh = b.pbackend->OpenFile((dir + "/high.dsar").c_str());
    ASSERT_NE(hHigh, 0u);
    EXPECT_EQ(b.pbackend->FileSize(hHigh), 10);
    std::string old = wrapped;
    old[4] = 2;
    qmtest::WriteFile(dir + "/old.dsar", old);
    EXPECT_EQ(b.pbackend->OpenFile((dir + "/old.dsar").c_str()), 0u);
}

TEST(StagingBuffer, WholeChunksGoStraightAndPartsOfOneChunkShareItsDecompression)
{
    const std::string dir = qmtest::MakeTempDir("staging");
    const std::string data = Bytes(4 * kcbChunk, 9);
    SBackend b;
    const uint32_t h = b.pbackend->OpenFile(WriteContainer(dir, "z.dsar", data, kfmtDsarZlib).c_str());
    ASSERT_NE(h, 0u);
    DecompressStagingBuffer *pstaging = b.pqueue->m_pstaging;

    const uint64_t cBefore = pstaging->m_cChunkProduced;
    EXPECT_EQ(b.Read(h, kcbChunk, kcbChunk), data.substr(kcbChunk, kcbChunk));
    EXPECT_EQ(pstaging->m_cChunkProduced, cBefore + 1);

    // Two adjacent parts and one apart, in one batch: one decompression.
    std::string a(100, '\0'), c(100, '\0'), d(50, '\0');
    b.pqueue->EnqueueRead(a.data(), h, 2 * kcbChunk + 10, 100, nullptr, kdestStorageMemory);
    b.pqueue->EnqueueRead(c.data(), h, 2 * kcbChunk + 110, 100, nullptr, kdestStorageMemory);
    b.pqueue->EnqueueRead(d.data(), h, 2 * kcbChunk + 1000, 50, nullptr, kdestStorageMemory);
    qv::QvEvent event(true);
    b.pqueue->EnqueueSignal(&event, nullptr, 0);
    b.pqueue->Submit();
    event.Wait();
    EXPECT_EQ(a, data.substr(2 * kcbChunk + 10, 100));
    EXPECT_EQ(c, data.substr(2 * kcbChunk + 110, 100));
    EXPECT_EQ(d, data.substr(2 * kcbChunk + 1000, 50));
    EXPECT_EQ(pstaging->m_cChunkProduced, cBefore + 2);
}

TEST(StagingBuffer, StagedChunksWaitForAnEmptyBufferAndSignalsFollowTheirReads)
{
    const std::string dir = qmtest::MakeTempDir("stagingfull");
    const std::string data = Bytes(16 * kcbChunk, 11);
    // Room for about two staged chunks: the rest wait until the buffer empties.
    SBackend b(3 * kcbChunk);
    const uint32_t h = b.pbackend->OpenFile(WriteContainer(dir, "l.dsar", data, kfmtDsarLz4).c_str());
    ASSERT_NE(h, 0u);
    std::vector<std::string> aout(16, std::string(kcbChunk - 2, '\0'));
    uint64_t qwDone = 0;
    qv::QvEvent event(true);
    for (uint32_t i = 0; i < 16; ++i)
        b.pqueue->EnqueueRead(aout[i].data(), h, i * kcbChunk + 1, kcbChunk - 2, nullptr, kdestStorageMemory);
    b.pqueue->EnqueueSignal(&event, &qwDone, 42);
    b.pqueue->Submit();
    event.Wait();
    EXPECT_EQ(qwDone, 42u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(aout[i], data.substr(i * kcbChunk + 1, kcbChunk - 2)) << i;

    // A chunk larger than the whole buffer is reported, never written outside it.
    SBackend tiny(kcbChunk / 2);
    const uint32_t hTiny = tiny.pbackend->OpenFile((dir + "/l.dsar").c_str());
    std::string out(10, 'q');
    tiny.pqueue->EnqueueRead(out.data(), hTiny, 5, 10, nullptr, kdestStorageMemory);
    tiny.pqueue->EnqueueSignal(&event, nullptr, 0);
    tiny.pqueue->Submit();
    event.Wait();
    EXPECT_TRUE(tiny.lines.FHas("DecompressStagingBuffer allocation failed: 4096 bytes."));
    EXPECT_EQ(out, std::string(10, 'q'));
}

TEST(StorageBackend, TextureReadsUploadIntoTheGraphicsDevice)
{
    const std::string dir = qmtest::MakeTempDir("storagetex");
    const std::string texels = Bytes(2 * 64, 13);
    qmtest::WriteFile(dir + "/tex.bin", texels);
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap(texels, kfmtDsarZlib, 40, &wrapped));
    qmtest::WriteFile(dir + "/tex.dsar", wrapped);
    SDevice device;
    SBackend b;
    const uint32_t hPlain = b.pbackend->OpenFile((dir + "/tex.bin").c_str());
    const uint32_t hPacked = b.pbackend->OpenFile((dir + "/tex.dsar").c_str());
    d3d12::CResource *ptex = device.PTexture(2);
    qv::QvEvent event(true);
    b.pqueue->EnqueueTextureRead(ptex, 1, nullptr, hPlain, 64, 64);
    b.pqueue->EnqueueTextureRead(ptex, 0, nullptr, hPacked, 0, 64); // across two chunks
    b.pqueue->EnqueueSignal(&event, nullptr, 0);
    b.pqueue->Submit();
    event.Wait();
    EXPECT_EQ(Texels(ptex, 0), texels.substr(0, 64));
    EXPECT_EQ(Texels(ptex, 1), texels.substr(64, 64));
    EXPECT_EQ(device.pdevice->MisuseCount(), 0u);

    // A texture of another device: the uploader rebuilds its objects there.
    SDevice other;
    d3d12::CResource *ptexOther = other.PTexture(1);
    EXPECT_TRUE(UploadTextureSubresource(ptexOther, 0, nullptr, texels.data(), 64, b.puploader));
    EXPECT_EQ(Texels(ptexOther, 0), texels.substr(0, 64));
    EXPECT_FALSE(UploadTextureSubresource(ptexOther, 0, nullptr, texels.data(), 63, b.puploader))
        << "data short of the subresource";
    EXPECT_EQ(CbTextureElement(71), 8u);
    EXPECT_EQ(CbTextureElement(28), 4u);
    EXPECT_EQ(CbTextureElement(61), 1u);
    EXPECT_TRUE(FBlockCompressedFormat(98));
    ptex->Release();
    ptexOther->Release();
}

TEST(StorageBackend, RuntimeQueuesDecompressCustomFormatsOnTheProgramsThreads)
{
    const std::string dir = qmtest::MakeTempDir("storageruntime");
    const std::string data = Bytes(6 * kcbChunk + 77, 17);
    const std::string pathZlib = WriteContainer(dir, "z.dsar", data, kfmtDsarZlib);
    const std::string pathLz4 = WriteContainer(dir, "l.dsar", data, kfmtDsarLz4);
    qmtest::WriteFile(dir + "/plain.bin", data);
    SDevice device;
    SBackend b;
    // Opened before the runtime starts: reopened through it.
    const uint32_t hZlib = b.pbackend->OpenFile(pathZlib.c_str());
    ASSERT_NE(hZlib, 0u);
    dstorage::Install();
    SStorageConfig config;
    config.fForceFileBuffering = true;
    ASSERT_TRUE(b.pbackend->Init(device.pdevice, config));
    const dstorage::SConfiguration1 configRuntime = dstorage::LastConfiguration();
    EXPECT_EQ(configRuntime.numBuiltInCpuDecompressionThreads, -1);
    EXPECT_TRUE(configRuntime.forceFileBuffering);
    EXPECT_NE(b.pqueue->m_pqueueRuntime, nullptr);

    const uint64_t cRequestBefore = dstorage::RequestCount();
    const uint32_t hLz4 = b.pbackend->OpenFile(pathLz4.c_str());
    const uint32_t hPlain = b.pbackend->OpenFile((dir + "/plain.bin").c_str());
    ASSERT_NE(hLz4, 0u);
    for (const uint32_t h : {hZlib, hLz4, hPlain}) {
        EXPECT_EQ(b.pbackend->FileSize(h), int64_t(data.size()));
        EXPECT_EQ(b.Read(h, 0, data.size()), data) << h;
        EXPECT_EQ(b.Read(h, kcbChunk - 3, 2 * kcbChunk), data.substr(kcbChunk - 3, 2 * kcbChunk)) << h;
    }
    EXPECT_GT(dstorage::RequestCount(), cRequestBefore);

    // The runtime writes the texture of a whole chunk itself.
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap(data.substr(0, 64), kfmtDsarLz4, 64, &wrapped));
    qmtest::WriteFile(dir + "/tex.dsar", wrapped);
    const uint32_t hTex = b.pbackend->OpenFile((dir + "/tex.dsar").c_str());
    d3d12::CResource *ptex = device.PTexture(1);
    qv::QvEvent event(true);
    b.pqueue->EnqueueTextureRead(ptex, 0, nullptr, hTex, 0, 64);
    b.pqueue->EnqueueSignal(&event, nullptr, 0);
    b.pqueue->Submit();
    event.Wait();
    EXPECT_EQ(Texels(ptex, 0), data.substr(0, 64));
    ptex->Release();

    // A damaged chunk fails its request; the queue's error record is logged.
    std::string damaged;
    ASSERT_TRUE(FDsarWrap(data, kfmtDsarZlib, kcbChunk, &damaged));
    damaged[damaged.size() - 20] ^= 0x5a;
    damaged[damaged.size() - 21] ^= 0x5a;
    qmtest::WriteFile(dir + "/bad.dsar", damaged);
    const uint32_t hBad = b.pbackend->OpenFile((dir + "/bad.dsar").c_str());
    ASSERT_NE(hBad, 0u);
    std::string back(77, '#');
    EXPECT_EQ(b.ReadInto(&back, hBad, 6 * kcbChunk), 0u) << "nothing arrived";
    EXPECT_TRUE(b.lines.FHas("Decompression failed @ 0x"));
    EXPECT_TRUE(b.lines.FHas("DirectStorage error in queue 'Test'; count: 1; hr: 80004005"));
    dstorage::Uninstall();
}
