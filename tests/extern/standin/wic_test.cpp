#include "extern/standin/wic/wic.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

uint32_t U32At(const std::vector<uint8_t> &ab, size_t ib)
{
    return uint32_t(ab[ib]) << 24 | uint32_t(ab[ib + 1]) << 16 | uint32_t(ab[ib + 2]) << 8 | ab[ib + 3];
}

// The filtered rows of a PNG of one IDAT chunk, and its header's depth.
std::vector<uint8_t> DecodeRows(const std::vector<uint8_t> &png, uint32_t cbExpected, uint8_t *pbitDepth)
{
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    *pbitDepth = png[24];
    EXPECT_EQ(png[25], 6); // RGBA
    const size_t ibIdat = 8 + 12 + 13;
    EXPECT_EQ(std::string(png.begin() + ibIdat + 4, png.begin() + ibIdat + 8), "IDAT");
    const uint32_t cbZ = U32At(png, ibIdat);
    std::vector<uint8_t> ab(cbExpected);
    uLongf cb = cbExpected;
    EXPECT_EQ(uncompress(ab.data(), &cb, png.data() + ibIdat + 8, cbZ), Z_OK);
    EXPECT_EQ(cb, cbExpected);
    // Every chunk's checksum covers its type and data.
    EXPECT_EQ(U32At(png, ibIdat + 8 + cbZ), uint32_t(crc32(0, png.data() + ibIdat + 4, cbZ + 4)));
    return ab;
}

TEST(Wic, EncodedPngHoldsThePixelsRowByRow)
{
    wic::CBitmap bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.rowPitch = 12; // padded rows
    bmp.ab = {1, 2,  3,  4,  5,  6,  7,  8,  0xee, 0xee, 0xee, 0xee,
              9, 10, 11, 12, 13, 14, 15, 16, 0xee, 0xee, 0xee, 0xee};
    const std::vector<uint8_t> png = wic::EncodePng(bmp);
    ASSERT_GT(png.size(), 50u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(U32At(png, 16), 2u);
    uint8_t bitDepth = 0;
    const std::vector<uint8_t> rows = DecodeRows(png, 2 * (1 + 8), &bitDepth);
    EXPECT_EQ(bitDepth, 8);
    EXPECT_EQ(rows, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(Wic, TenBitPixelsBecomeSixteenBitChannels)
{
    wic::CBitmap bmp;
    bmp.width = 1;
    bmp.height = 1;
    bmp.rowPitch = 4;
    bmp.format = wic::PixelFormat::Rgba1010102;
    const uint32_t u = 1023u | (0u << 10) | (512u << 20) | (3u << 30);
    bmp.ab = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    uint8_t bitDepth = 0;
    const std::vector<uint8_t> rows = DecodeRows(wic::EncodePng(bmp), 1 + 8, &bitDepth);
    EXPECT_EQ(bitDepth, 16);
    EXPECT_EQ(rows, (std::vector<uint8_t>{0, 0xff, 0xff, 0, 0, 0x80, 0x20, 0xff, 0xff}));
}

TEST(Wic, FactoryNeedsInitialisationAndRefusesShortBuffers)
{
    std::unique_ptr<wic::CFactory> pfactory;
    EXPECT_EQ(wic::CreateFactory(&pfactory), wic::kErrNotInitialized);
    EXPECT_EQ(wic::CoInitialize(), wic::kOk);
    EXPECT_EQ(wic::CoInitialize(), wic::kFalse);
    ASSERT_EQ(wic::CreateFactory(&pfactory), wic::kOk);
    const uint8_t ab[16] = {};
    std::unique_ptr<wic::CBitmap> pbmp;
    EXPECT_EQ(pfactory->CreateBitmapFromMemory(2, 2, wic::PixelFormat::Rgba8, 8, 15, ab, &pbmp),
              wic::kErrInvalidArg);
    EXPECT_EQ(pfactory->CreateBitmapFromMemory(2, 2, wic::PixelFormat::Rgba8, 4, 16, ab, &pbmp),
              wic::kErrInvalidArg);
    EXPECT_EQ(pfactory->CreateBitmapFromMemory(2, 2, wic::PixelFormat::Rgba8, 8, 16, ab, &pbmp), wic::kOk);
    std::unique_ptr<wic::CEncoder> pencoder;
    ASSERT_EQ(pfactory->CreatePngEncoder(&pencoder), wic::kOk);
    EXPECT_EQ(pencoder->WriteFrame(*pbmp), wic::kErrWrongState); // no stream yet
    EXPECT_EQ(pencoder->Commit(), wic::kErrWrongState);
    wic::CoUninitialize();
    wic::CoUninitialize();
}

} // namespace
