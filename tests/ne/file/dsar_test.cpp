#include "ne/file/archivemgr.h"
#include "ne/file/archivetoc.h"
#include "ne/file/archivewriter.h"
#include "ne/file/dsar.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "tests/ne/file/installdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

std::string Bytes(size_t cb, uint32_t seed)
{
    std::string bytes(cb, '\0');
    std::mt19937 rng(seed);
    for (size_t ib = 0; ib < cb; ++ib)
        bytes[ib] = (ib / 512) % 2 ? char(rng()) : char(ib / 7);
    return bytes;
}

// The logical bytes of a container written to path, through the reader.
int32_t ReadBack(const std::string &path, uint64_t ib, uint64_t cb, std::string *pout, dsark *presult)
{
    const int fd = open(path.c_str(), O_RDONLY);
    const uint64_t cbFile = uint64_t(lseek(fd, 0, SEEK_END));
    CDsarIndex *pindex = nullptr;
    *presult = DsarReadIndex(fd, cbFile, &pindex);
    std::unique_ptr<CDsarIndex> hold(pindex);
    pout->assign(size_t(cb), '\0');
    const int32_t status = DsarRead(fd, pindex, ib, reinterpret_cast<uint8_t *>(pout->data()), cb);
    close(fd);
    return status;
}

void PutLe32(std::string *pbytes, size_t ib, uint32_t u)
{
    for (int i = 0; i < 4; ++i, u >>= 8)
        (*pbytes)[ib + size_t(i)] = char(u & 0xff);
}

class Dsar : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = qmtest::MakeTempDir("dsar"); }
    std::string m_dir;
};

} // namespace

TEST_F(Dsar, WrapsAndReadsEveryFormatAcrossChunkEdges)
{
    const std::string data = Bytes(300000, 1);
    for (const uint8_t format : {kfmtDsarStored, kfmtDsarZlib, kfmtDsarLz4}) {
        SCOPED_TRACE(int(format));
        std::string wrapped;
        ASSERT_TRUE(FDsarWrap(data, format, 65536, &wrapped));
        const std::string path = m_dir + "/wrapped.bin";
        qmtest::WriteFile(path, wrapped);
        std::string back;
        dsark result;
        EXPECT_EQ(ReadBack(path, 0, data.size(), &back, &result), FASTK_Ok);
        EXPECT_EQ(result, DSARK_Loaded);
        EXPECT_TRUE(back == data);
        // Across the end of one chunk and the start of the next.
        EXPECT_EQ(ReadBack(path, 65536 - 100, 200, &back, &result), FASTK_Ok);
        EXPECT_TRUE(back == data.substr(65536 - 100, 200));
        EXPECT_EQ(ReadBack(path, data.size() - 10, 20, &back, &result), FASTK_ShortTransfer);
    }
    std::string wrapped;
    EXPECT_FALSE(FDsarWrap(data, kfmtDsarGDeflate, 65536, &wrapped));
    EXPECT_FALSE(FDsarWrap(data, kfmtDsarLz4, 0, &wrapped));
}

TEST_F(Dsar, TellsPlainFilesVersionsAndDamagedIndexes)
{
    const std::string data = Bytes(1000, 2);
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap(data, kfmtDsarZlib, 256, &wrapped));
    struct SCase
    {
        const char *pszWhat;
        size_t ib;
        uint32_t u;
        dsark result;
    };
    const SCase acase[] = {
        {"version with bit 31", 4, 0x80010003, DSARK_Loaded},
        {"older version", 4, 0x10002, DSARK_Unsupported},
        {"more chunks than the index holds", 8, 1000, DSARK_Damaged},
        {"index longer than the file", 12, 0x7fffffff, DSARK_Damaged},
        {"logical size beyond the chunks", 16, 1001, DSARK_Damaged},
        {"a gap between chunks", 32 + 32, 300, DSARK_Damaged},
        {"stored range past the end", 32 + 8, 0xfffff000, DSARK_Damaged},
        {"format 4", 32 + 24, 4, DSARK_Damaged},
    };
    for (const SCase &c : acase) {
        std::string bytes = wrapped;
        PutLe32(&bytes, c.ib, c.u);
        CDsarIndex index;
        EXPECT_EQ(DsarParseIndex(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), bytes.size(),
                                 &index),
                  c.result)
            << c.pszWhat;
    }
    // A 23-byte file and a file without the magic are plain.
    const std::string path = m_dir + "/short.bin";
    qmtest::WriteFile(path, std::string(23, 'x'));
    std::string back;
    dsark result;
    EXPECT_EQ(ReadBack(path, 0, 23, &back, &result), FASTK_Ok);
    EXPECT_EQ(result, DSARK_Plain);
    // zlib must give exactly the chunk's logical size.
    std::string packedShort = wrapped;
    PutLe32(&packedShort, 32 + 16, 255); // first chunk claims one byte less
    PutLe32(&packedShort, 32 + 32, 255);
    std::string out(256, '\0');
    const uint32_t cbStored = uint32_t(uint8_t(wrapped[32 + 20])) | uint32_t(uint8_t(wrapped[32 + 21])) << 8;
    EXPECT_FALSE(FDsarDecodeChunk(kfmtDsarZlib,
                                  reinterpret_cast<const uint8_t *>(wrapped.data()) + 32 + 32 * 4, cbStored,
                                  reinterpret_cast<uint8_t *>(out.data()), 255));
}

// Mutated archive tables and container indexes, fixed seeds: every one is
// refused or read, never more.
TEST_F(Dsar, FuzzedTablesAndIndexesNeverCrash)
{
    qmtest::InstallDir();
    g_famgr.Start();
    const std::vector<SArchiveSource> asrc = {{"a\\one.bin", Bytes(5000, 3)},
                                              {"b\\two.bin", Bytes(70000, 4)}};
    std::string archive;
    ASSERT_TRUE(FBuildArchive(asrc, SArchiveWriteOptions{}, &archive));
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap(archive, kfmtDsarLz4, 4096, &wrapped));
    const std::string path = m_dir + "/fuzz.tbarc";
    constexpr int kcRound = 300;
    for (int iRound = 0; iRound < kcRound; ++iRound) {
        std::mt19937 rng{uint32_t(iRound)};
        const bool fWrapped = iRound % 2 != 0;
        std::string bytes = fWrapped ? wrapped : archive;
        // Mutate the header and the table (or the index) only.
        const size_t cbHot = fWrapped ? 32 + 32 * 20 : kcbArchiveHeader + 3 * 32;
        const int cMutation = 1 + int(rng() % 4);
        for (int i = 0; i < cMutation; ++i) {
            const size_t ib = rng() % cbHot;
            bytes[ib] = rng() % 3 == 0 ? char(0xff) : char(rng());
        }
        qmtest::WriteFile(path, bytes);
        CFaArchive *parchive = nullptr;
        const int32_t status = g_famgr.MountArchive(&parchive, true, path.c_str(), 0, -1, nullptr, nullptr);
        if (status == FASTK_Ok) {
            // Whatever mounted reads within its bounds.
            for (const SArchiveSource &src : asrc) {
                CFaFile *pfile = nullptr;
                const std::string name = std::string(CArchiveMgr::PszArchiveRoot()) + "\\" + src.name;
                if (g_famgr.OpenFile(&pfile, true, name.c_str(), 0, 0, -1, -1, nullptr, nullptr) ==
                    FASTK_Ok) {
                    std::string back(size_t(std::max<int64_t>(g_famgr.FileSize(pfile), 0)), '\0');
                    g_famgr.Read(nullptr, pfile, true, back.size(), back.data(), nullptr, 0, 0);
                }
                if (pfile)
                    ReleaseUnderOwnerLock(pfile);
            }
        } else {
            EXPECT_TRUE(status == FASTK_BadArchive || status == FASTK_Unsupported)
                << iRound << ": " << status;
        }
        ReleaseUnderOwnerLock(parchive);
    }
}

// Archives as the tools make them, some wrapped, mount at start-up from the
// installation's archive folder and read back byte for byte.
TEST_F(Dsar, ToolArchivesMountAtStartUpAndReadBack)
{
    qmtest::InstallDir();
    g_famgr.Start();
    const std::string dir = qmtest::CleanArchiveFolder();
    const std::vector<SArchiveSource> asrcA = {{"Packs/Alpha.xpps", Bytes(1500000, 5)},
                                               {"text.bin", "hello"}};
    const std::vector<SArchiveSource> asrcB = {{"packs\\beta.xpps", Bytes(200000, 6)}};
    std::string bytes;
    SArchiveWriteOptions optV1;
    optV1.ver = 1;
    optV1.fSorted = false;
    ASSERT_TRUE(FBuildArchive(asrcA, optV1, &bytes));
    std::string wrapped;
    ASSERT_TRUE(FDsarWrap(bytes, kfmtDsarLz4, 131072, &wrapped));
    qmtest::WriteFile(dir + "/gapack_a.tbarc", wrapped);
    ASSERT_TRUE(FBuildArchive(asrcB, SArchiveWriteOptions{}, &bytes));
    qmtest::WriteFile(dir + "/gapack_b.tbarc", bytes);
    ASSERT_TRUE(CArchiveMgr::MountArchives());
    EXPECT_EQ(CArchiveMgr::CArchiveMounted(), 2);

    for (const auto *pasrc : {&asrcA, &asrcB}) {
        for (const SArchiveSource &src : *pasrc) {
            const std::string name = std::string(CArchiveMgr::PszArchiveRoot()) + "\\" + src.name;
            SFaStat stat = {};
            EXPECT_EQ(g_famgr.Stat(nullptr, true, name.c_str(), &stat, nullptr), FASTK_Ok) << src.name;
            EXPECT_EQ(stat.cb, int64_t(src.data.size()));
            CFaFile *pfile = nullptr;
            ASSERT_EQ(g_famgr.OpenFile(&pfile, true, name.c_str(), 0, 0, -1, -1, nullptr, nullptr), FASTK_Ok);
            std::string back(src.data.size(), '\0');
            EXPECT_EQ(g_famgr.Read(nullptr, pfile, true, back.size(), back.data(), nullptr, 0, 0), FASTK_Ok);
            EXPECT_TRUE(back == src.data) << src.name;
            ReleaseUnderOwnerLock(pfile);
        }
    }
    // A name from content that leaves its folder is refused by the writer.
    EXPECT_FALSE(FBuildArchive({{"..\\evil", "x"}}, SArchiveWriteOptions{}, &bytes));
    EXPECT_FALSE(FBuildArchive({{"/abs", "x"}}, SArchiveWriteOptions{}, &bytes));
    EXPECT_FALSE(FBuildArchive({{"c:evil", "x"}}, SArchiveWriteOptions{}, &bytes));
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(CArchiveMgr::MountArchives());
}
