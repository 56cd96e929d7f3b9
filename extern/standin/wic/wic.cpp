#include "extern/standin/wic/wic.h"

#include <zlib.h>

namespace wic {
namespace {

constexpr uint8_t kabPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kColorTypeRgba = 6;
constexpr uint32_t kcbPixel = 4;
constexpr uint32_t kMax10 = 1023;
constexpr uint32_t kMax2 = 3;
constexpr uint32_t kMax16 = 65535;
constexpr uint32_t kcPixelMax = 1u << 28; // refuse sizes whose rows would overflow

thread_local int t_cInit = 0;

void PutU32(std::vector<uint8_t> *pab, uint32_t u)
{
    pab->insert(pab->end(), {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
}

void PutChunk(std::vector<uint8_t> *pab, const char (&szType)[5], const std::vector<uint8_t> &abData)
{
    PutU32(pab, uint32_t(abData.size()));
    const size_t ibType = pab->size();
    pab->insert(pab->end(), szType, szType + 4);
    pab->insert(pab->end(), abData.begin(), abData.end());
    const uLong crc = crc32(0, pab->data() + ibType, uInt(pab->size() - ibType));
    PutU32(pab, uint32_t(crc));
}

uint16_t Scale(uint32_t v, uint32_t vMax)
{
    return uint16_t((v * kMax16 + vMax / 2) / vMax);
}

// The filtered scan lines (filter 0 on every row).
std::vector<uint8_t> RawRows(const CBitmap &bmp, uint8_t *pbitDepth)
{
    const bool fWide = bmp.format == PixelFormat::Rgba1010102;
    *pbitDepth = fWide ? 16 : 8;
    const size_t cbRow = size_t(bmp.width) * kcbPixel * (fWide ? 2 : 1);
    std::vector<uint8_t> ab;
    ab.reserve((cbRow + 1) * bmp.height);
    for (uint32_t y = 0; y < bmp.height; ++y) {
        ab.push_back(0);
        const uint8_t *pbRow = bmp.ab.data() + size_t(y) * bmp.rowPitch;
        if (!fWide) {
            ab.insert(ab.end(), pbRow, pbRow + size_t(bmp.width) * kcbPixel);
            continue;
        }
        for (uint32_t x = 0; x < bmp.width; ++x) {
            const uint8_t *pb = pbRow + size_t(x) * kcbPixel;
            const uint32_t u =
                uint32_t(pb[0]) | uint32_t(pb[1]) << 8 | uint32_t(pb[2]) << 16 | uint32_t(pb[3]) << 24;
            const uint16_t aw[4] = {Scale(u & kMax10, kMax10), Scale((u >> 10) & kMax10, kMax10),
                                    Scale((u >> 20) & kMax10, kMax10), Scale(u >> 30, kMax2)};
            for (uint16_t w : aw)
                ab.insert(ab.end(), {uint8_t(w >> 8), uint8_t(w)});
        }
    }
    return ab;
}

} // namespace

HRESULT CoInitialize()
{
    return t_cInit++ == 0 ? kOk : kFalse;
}

void CoUninitialize()
{
    if (t_cInit > 0)
        --t_cInit;
}

CStream::~CStream()
{
    if (m_pfile)
        std::fclose(m_pfile);
}

HRESULT CStream::InitializeFromFilename(const std::string &path)
{
    if (m_pfile || path.empty())
        return kErrWrongState;
    m_pfile = std::fopen(path.c_str(), "wb");
    return m_pfile ? kOk : kErrCannotOpen;
}

HRESULT CEncoder::Initialize(CStream *pstream)
{
    if (!pstream || !pstream->m_pfile)
        return kErrInvalidArg;
    if (m_pstream)
        return kErrWrongState;
    m_pstream = pstream;
    return kOk;
}

HRESULT CEncoder::WriteFrame(const CBitmap &bitmap)
{
    if (!m_pstream || m_fFrame)
        return kErrWrongState;
    m_abFile = EncodePng(bitmap);
    m_fFrame = true;
    return kOk;
}

HRESULT CEncoder::Commit()
{
    if (!m_fFrame || m_fCommitted)
        return kErrWrongState;
    m_fCommitted = true;
    FILE *pfile = m_pstream->m_pfile;
    if (std::fwrite(m_abFile.data(), 1, m_abFile.size(), pfile) != m_abFile.size() || std::fflush(pfile) != 0)
        return kErrFail;
    return kOk;
}

HRESULT CFactory::CreateBitmapFromMemory(uint32_t width, uint32_t height, PixelFormat format,
                                         uint32_t rowPitch, uint64_t cbBuffer, const void *pvPixels,
                                         std::unique_ptr<CBitmap> *pp)
{
    if (!pp || !pvPixels || width == 0 || height == 0 || width > kcPixelMax / height ||
        uint64_t(rowPitch) < uint64_t(width) * kcbPixel || cbBuffer < uint64_t(rowPitch) * height)
        return kErrInvalidArg;
    auto pbmp = std::make_unique<CBitmap>();
    pbmp->width = width;
    pbmp->height = height;
    pbmp->rowPitch = rowPitch;
    pbmp->format = format;
    const uint8_t *pb = static_cast<const uint8_t *>(pvPixels);
    pbmp->ab.assign(pb, pb + uint64_t(rowPitch) * height);
    *pp = std::move(pbmp);
    return kOk;
}

HRESULT CFactory::CreateStream(std::unique_ptr<CStream> *pp)
{
    if (!pp)
        return kErrInvalidArg;
    *pp = std::make_unique<CStream>();
    return kOk;
}

HRESULT CFactory::CreatePngEncoder(std::unique_ptr<CEncoder> *pp)
{
    if (!pp)
        return kErrInvalidArg;
    *pp = std::make_unique<CEncoder>();
    return kOk;
}

HRESULT CreateFactory(std::unique_ptr<CFactory> *pp)
{
    if (!pp)
        return kErrInvalidArg;
    if (t_cInit == 0)
        return kErrNotInitialized;
    *pp = std::make_unique<CFactory>();
    return kOk;
}

std::vector<uint8_t> EncodePng(const CBitmap &bitmap)
{
    uint8_t bitDepth = 8;
    const std::vector<uint8_t> abRaw = RawRows(bitmap, &bitDepth);
    uLongf cbZ = compressBound(uLong(abRaw.size()));
    std::vector<uint8_t> abZ(cbZ);
    if (compress(abZ.data(), &cbZ, abRaw.data(), uLong(abRaw.size())) != Z_OK)
        return {};
    abZ.resize(cbZ);

    std::vector<uint8_t> ab(std::begin(kabPngSignature), std::end(kabPngSignature));
    std::vector<uint8_t> abHeader;
    PutU32(&abHeader, bitmap.width);
    PutU32(&abHeader, bitmap.height);
    abHeader.insert(abHeader.end(), {bitDepth, kColorTypeRgba, 0, 0, 0});
    PutChunk(&ab, "IHDR", abHeader);
    PutChunk(&ab, "IDAT", abZ);
    PutChunk(&ab, "IEND", {});
    return ab;
}

} // namespace wic
