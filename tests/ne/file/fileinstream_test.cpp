#include "ne/file/fileinstream.h"
#include "tests/support/temphome.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string WriteFile(const std::string &strDir, const char *pszName, const std::string &strBytes)
{
    const std::string strPath = strDir + "/" + pszName;
    std::FILE *pfile = std::fopen(strPath.c_str(), "wb");
    std::fwrite(strBytes.data(), 1, strBytes.size(), pfile);
    std::fclose(pfile);
    return strPath;
}

std::string Counting(size_t cb)
{
    std::string str(cb, '\0');
    for (size_t ib = 0; ib < cb; ++ib)
        str[ib] = char(ib * 7 + ib / 256);
    return str;
}

} // namespace

TEST(FileInStream, ReadsAcrossBufferRefillsInEitherOpenMode)
{
    const std::string strDir = qmtest::MakeTempDir("fileinstream");
    const std::string strBytes = Counting(3000);
    // Mixed case and "/" separators: the host's own spelling reaches the file.
    const std::string strPath = WriteFile(strDir, "Mixed.Bin", strBytes);
    for (const int32_t mode : {0, CFileInStream::kfModeSequential}) {
        CFileInStream stream(kgrfStreamDefault);
        ASSERT_TRUE(stream.Open(strPath.c_str(), mode)) << mode;
        EXPECT_EQ(stream.m_mode, mode);
        EXPECT_EQ(stream.Size(), 3000u);
        std::string strRead(3000, '\0');
        stream.ReadBytes(1020, strRead.data());
        // A 32-bit value split across the first buffer boundary.
        const uint32_t u = stream.ReadU32();
        uint32_t uWant = 0;
        for (int ib = 3; ib >= 0; --ib)
            uWant = uWant << 8 | uint8_t(strBytes[size_t(1020 + ib)]);
        EXPECT_EQ(u, uWant);
        stream.ReadBytes(1976, strRead.data() + 1024);
        EXPECT_EQ(strRead.substr(1024), strBytes.substr(1024));
        EXPECT_EQ(strRead.substr(0, 1020), strBytes.substr(0, 1020));
        EXPECT_FALSE(stream.FError());
        EXPECT_EQ(stream.Tell(), 3000u);
        EXPECT_EQ(stream.Size(), 3000u);
        stream.ReadU8();
        EXPECT_TRUE(stream.FError());
    }
}

TEST(FileInStream, SeekMovesTheReaderAndAFailedSeekChangesNothing)
{
    const std::string strDir = qmtest::MakeTempDir("fileinstream");
    const std::string strBytes = Counting(5000);
    const std::string strPath = WriteFile(strDir, "seek.bin", strBytes);
    CFileInStream stream(kgrfStreamDefault);
    ASSERT_TRUE(stream.Open(strPath.c_str(), 0));
    stream.Skip(10);
    stream.Seek(4000, 0);
    EXPECT_EQ(stream.Position(), 4000u);
    EXPECT_EQ(stream.ReadU8(), uint8_t(strBytes[4000]));
    // From the reader's offset, not from the end of what was buffered.
    stream.Seek(-1, 1);
    EXPECT_EQ(stream.Tell(), 4000u);
    EXPECT_EQ(stream.ReadU8(), uint8_t(strBytes[4000]));
    stream.Seek(-2, 2);
    EXPECT_EQ(stream.ReadU8(), uint8_t(strBytes[4998]));
    stream.Seek(-1, 0);
    stream.Seek(0, 7);
    EXPECT_EQ(stream.Tell(), 4999u);
    EXPECT_EQ(stream.ReadU8(), uint8_t(strBytes[4999]));
    EXPECT_FALSE(stream.FError());
}

TEST(FileInStream, OpenFailsCleanlyAndTheStreamCanBeReopened)
{
    const std::string strDir = qmtest::MakeTempDir("fileinstream");
    CFileInStream stream(kgrfStreamDefault);
    EXPECT_FALSE(stream.Open((strDir + "/missing.bin").c_str(), 0));
    EXPECT_EQ(stream.m_pbBuffer, nullptr);
    EXPECT_FALSE(stream.Open(nullptr, CFileInStream::kfModeSequential));
    EXPECT_EQ(stream.Size(), 0u);

    const std::string strA = WriteFile(strDir, "a.bin", "first");
    const std::string strB = WriteFile(strDir, "b.bin", "xy");
    ASSERT_TRUE(stream.Open(strA.c_str(), 0));
    EXPECT_EQ(stream.ReadU8(), uint8_t('f'));
    ASSERT_TRUE(stream.Open(strB.c_str(), 0));
    EXPECT_EQ(stream.Size(), 2u);
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.ReadU16(), 0x7978u);
    // A ".." component is resolved before the file is opened.
    ASSERT_TRUE(stream.Open((strDir + "/sub/../a.bin").c_str(), 0));
    EXPECT_EQ(stream.Size(), 5u);
}
