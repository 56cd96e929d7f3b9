#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Stand-in for the imaging component the program writes screenshots with: a factory that makes
// bitmaps from memory, file streams and a PNG encoder with one frame. The encoder writes a plain
// PNG (8 bits per channel RGBA, or 16 bits for the 10-bit format). Objects belong to the thread
// that made them; the library's initialisation is counted per thread.
namespace wic {

using HRESULT = int32_t;
constexpr HRESULT kOk = 0;
constexpr HRESULT kFalse = 1; // already initialised on this thread
constexpr HRESULT kErrFail = int32_t(0x80004005);
constexpr HRESULT kErrInvalidArg = int32_t(0x80070057);
constexpr HRESULT kErrNotInitialized = int32_t(0x800401F0);
constexpr HRESULT kErrWrongState = int32_t(0x88982F04);
constexpr HRESULT kErrCannotOpen = int32_t(0x80070003);

enum class PixelFormat
{
    Rgba8,       // 4 bytes per pixel: R, G, B, A
    Rgba1010102, // 32-bit little-endian words: R bits 0-9, G 10-19, B 20-29, A 30-31
};

HRESULT CoInitialize();
void CoUninitialize();

class CBitmap
{
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0; // bytes
    PixelFormat format = PixelFormat::Rgba8;
    std::vector<uint8_t> ab; // height * rowPitch bytes, copied from the caller
};

class CStream
{
public:
    ~CStream();
    // Opens the file for writing, replacing what is there.
    HRESULT InitializeFromFilename(const std::string &path);
    FILE *m_pfile = nullptr;
};

class CEncoder
{
public:
    HRESULT Initialize(CStream *pstream);
    // The one frame: its pixels are taken from the bitmap.
    HRESULT WriteFrame(const CBitmap &bitmap);
    // Writes the file; a second commit or one without a frame is refused.
    HRESULT Commit();

private:
    CStream *m_pstream = nullptr;
    std::vector<uint8_t> m_abFile;
    bool m_fFrame = false;
    bool m_fCommitted = false;
};

class CFactory
{
public:
    HRESULT CreateBitmapFromMemory(uint32_t width, uint32_t height, PixelFormat format, uint32_t rowPitch,
                                   uint64_t cbBuffer, const void *pvPixels, std::unique_ptr<CBitmap> *pp);
    HRESULT CreateStream(std::unique_ptr<CStream> *pp);
    HRESULT CreatePngEncoder(std::unique_ptr<CEncoder> *pp);
};

// Needs CoInitialize on this thread.
HRESULT CreateFactory(std::unique_ptr<CFactory> *pp);

// The PNG file of a bitmap (the encoder's output), for tests and the encoder itself.
std::vector<uint8_t> EncodePng(const CBitmap &bitmap);

} // namespace wic
