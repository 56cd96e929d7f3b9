#include "ne/file/dsar.h"

#include "ne/file/famgr.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <lz4.h>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr char kachDsarMagic[4] = {'D', 'S', 'A', 'R'};

// GDeflate tile streams: identifier, its complement, tiles of 64 KiB.
constexpr uint8_t kbGDeflateId = 4;
constexpr int kcbGDeflateHeader = 8;
constexpr uint32_t kcbGDeflateTile = 65536;

uint32_t U32At(const uint8_t *pb)
{
    return uint32_t(pb[0]) | uint32_t(pb[1]) << 8 | uint32_t(pb[2]) << 16 | uint32_t(pb[3]) << 24;
}

uint64_t U64At(const uint8_t *pb)
{
    return uint64_t(U32At(pb)) | uint64_t(U32At(pb + 4)) << 32;
}

bool FRangeIn(uint64_t ib, uint64_t cb, uint64_t cbWhole)
{
    return ib <= cbWhole && cb <= cbWhole - ib;
}

// All of cb bytes at ib, or false.
bool FPreadAll(int fd, uint64_t ib, uint8_t *pb, uint64_t cb)
{
    while (cb > 0) {
        const ssize_t cbRead = pread(fd, pb, cb, off_t(ib));
        if (cbRead < 0 && errno == EINTR)
            continue;
        if (cbRead <= 0)
            return false;
        pb += cbRead;
        ib += uint64_t(cbRead);
        cb -= uint64_t(cbRead);
    }
    return true;
}

// The tile table of a GDeflate stream, checked before anything is decoded:
// starts that increase, sizes that add up to the stream, outputs that fit.
bool FGDeflateTilesFit(const uint8_t *pb, uint32_t cb, uint32_t cbOut)
{
    if (cb < kcbGDeflateHeader || pb[0] != kbGDeflateId || pb[1] != uint8_t(~kbGDeflateId))
        return false;
    const uint32_t cTile = uint32_t(pb[2]) | uint32_t(pb[3]) << 8;
    uint32_t cbLast = (U32At(pb + 4) >> 2) & 0x3ffff;
    if (cbLast == 0)
        cbLast = kcbGDeflateTile;
    if (cTile == 0)
        return cbOut == 0;
    const uint64_t cbTable = uint64_t(cTile) * 4;
    if (!FRangeIn(kcbGDeflateHeader, cbTable, cb))
        return false;
    if (uint64_t(cTile - 1) * kcbGDeflateTile + cbLast != cbOut)
        return false;
    const uint8_t *pbTable = pb + kcbGDeflateHeader;
    const uint64_t cbData = cb - kcbGDeflateHeader - cbTable;
    uint64_t ibPrev = 0;
    for (uint32_t iTile = 1; iTile < cTile; ++iTile) {
        const uint64_t ibTile = U32At(pbTable + 4 * iTile);
        if (ibTile < ibPrev || ibTile > cbData)
            return false;
        ibPrev = ibTile;
    }
    return ibPrev + U32At(pbTable) == cbData;
}

void PutLittleEndian(std::string *pbytes, size_t ib, uint64_t u, int cb)
{
    for (int i = 0; i < cb; ++i, u >>= 8)
        (*pbytes)[ib + size_t(i)] = char(u & 0xff);
}

} // namespace

int CDsarIndex::IChunkOf(uint64_t ib) const
{
    size_t iLo = 0;
    size_t iHi = m_achunk.size();
    while (iLo < iHi) {
        const size_t iMid = (iLo + iHi) / 2;
        const SDsarChunk &chunk = m_achunk[iMid];
        if (ib < chunk.ibLogical)
            iHi = iMid;
        else if (ib - chunk.ibLogical >= chunk.cbLogical)
            iLo = iMid + 1;
        else
            return int(iMid);
    }
    return -1;
}

dsark DsarParseIndex(const uint8_t *pb, uint64_t cb, uint64_t cbFile, CDsarIndex *pindex)
{
    if (cb < uint64_t(kcbDsarHeader) || std::memcmp(pb, kachDsarMagic, sizeof(kachDsarMagic)) != 0)
        return DSARK_Plain;
    if ((U32At(pb + 4) & kgrfDsarVersionMask) != kverDsar)
        return DSARK_Unsupported;
    const uint32_t cChunk = U32At(pb + 8);
    const uint32_t cbIndex = U32At(pb + 12);
    const uint64_t cbLogical = U64At(pb + 16);
    if (cbIndex > cb || cbIndex > cbFile ||
        uint64_t(kcbDsarIndexHeader) + uint64_t(cChunk) * kcbDsarChunk > cbIndex)
        return DSARK_Damaged;
    pindex->m_cbLogical = cbLogical;
    pindex->m_achunk.clear();
    pindex->m_achunk.reserve(cChunk);
    uint64_t ibNext = 0;
    for (uint32_t iChunk = 0; iChunk < cChunk; ++iChunk) {
        const uint8_t *pbChunk = pb + kcbDsarIndexHeader + size_t(iChunk) * kcbDsarChunk;
        SDsarChunk chunk;
        chunk.ibLogical = U64At(pbChunk);
        chunk.ibStored = U64At(pbChunk + 8);
        chunk.cbLogical = U32At(pbChunk + 16);
        chunk.cbStored = U32At(pbChunk + 20);
        chunk.format = pbChunk[24];
        if (chunk.ibLogical != ibNext || chunk.cbLogical == 0 || chunk.cbLogical > kcbDsarChunkMax ||
            chunk.format > kfmtDsarLz4 || !FRangeIn(chunk.ibStored, chunk.cbStored, cbFile) ||
            (chunk.format == kfmtDsarStored && chunk.cbStored != chunk.cbLogical))
            return DSARK_Damaged;
        ibNext += chunk.cbLogical;
        pindex->m_achunk.push_back(chunk);
    }
    return ibNext == cbLogical ? DSARK_Loaded : DSARK_Damaged;
}

dsark DsarReadIndex(int fd, uint64_t cbFile, CDsarIndex **ppindex)
{
    *ppindex = nullptr;
    uint8_t abHeader[kcbDsarHeader];
    if (cbFile < sizeof(abHeader))
        return DSARK_Plain;
    if (!FPreadAll(fd, 0, abHeader, sizeof(abHeader)))
        return DSARK_ReadError;
    auto pindex = std::make_unique<CDsarIndex>();
    // The header alone never parses whole: it is the magic and version that
    // tell a plain file or an unknown version here.
    dsark result = DsarParseIndex(abHeader, sizeof(abHeader), cbFile, pindex.get());
    if (result == DSARK_Plain || result == DSARK_Unsupported)
        return result;
    // The header says how long the index is; it was checked against the file.
    const uint32_t cbIndex = U32At(abHeader + 12);
    if (cbIndex > cbFile || cbIndex < uint32_t(kcbDsarIndexHeader))
        return DSARK_Damaged;
    std::unique_ptr<uint8_t[]> pbIndex(new uint8_t[cbIndex]);
    if (!FPreadAll(fd, 0, pbIndex.get(), cbIndex))
        return DSARK_ReadError;
    result = DsarParseIndex(pbIndex.get(), cbIndex, cbFile, pindex.get());
    if (result == DSARK_Loaded)
        *ppindex = pindex.release();
    return result;
}

bool FDsarDecodeChunk(uint8_t format, const uint8_t *pbStored, uint32_t cbStored, uint8_t *pbOut,
                      uint32_t cbLogical)
{
    switch (format) {
    case kfmtDsarStored:
        if (cbStored != cbLogical)
            return false;
        std::memcpy(pbOut, pbStored, cbLogical);
        return true;
    case kfmtDsarZlib: {
        uLongf cbOut = cbLogical;
        return uncompress(pbOut, &cbOut, pbStored, cbStored) == Z_OK && cbOut == cbLogical;
    }
    case kfmtDsarLz4:
        return cbStored <= uint32_t(INT32_MAX) && cbLogical <= uint32_t(INT32_MAX) &&
               LZ4_decompress_safe(reinterpret_cast<const char *>(pbStored), reinterpret_cast<char *>(pbOut),
                                   int(cbStored), int(cbLogical)) == int(cbLogical);
    case kfmtDsarGDeflate:
        // The tile table is checked; the page decoder is not part of this
        // reader yet, so the chunk does not decode.
        (void)FGDeflateTilesFit(pbStored, cbStored, cbLogical);
        return false;
    default:
        return false;
    }
}

int32_t DsarRead(int fd, const CDsarIndex *pindex, uint64_t ib, uint8_t *pb, uint64_t cb)
{
    if (cb == 0)
        return FASTK_Ok;
    if (!pindex)
        return FPreadAll(fd, ib, pb, cb) ? FASTK_Ok : FASTK_ShortTransfer;
    if (!FRangeIn(ib, cb, pindex->m_cbLogical))
        return FASTK_ShortTransfer;
    int iChunk = pindex->IChunkOf(ib);
    if (iChunk < 0)
        return FASTK_IoError;
    // Chunks are decoded whole; the parts the read covers are copied out.
    std::unique_ptr<uint8_t[]> pbStored;
    std::unique_ptr<uint8_t[]> pbChunk;
    uint32_t cbStoredHave = 0;
    uint32_t cbChunkHave = 0;
    while (cb > 0) {
        if (size_t(iChunk) >= pindex->m_achunk.size())
            return FASTK_IoError;
        const SDsarChunk &chunk = pindex->m_achunk[size_t(iChunk)];
        const uint64_t ibIn = ib - chunk.ibLogical;
        const uint64_t cbPart = std::min<uint64_t>(cb, chunk.cbLogical - ibIn);
        if (chunk.format == kfmtDsarStored) {
            if (!FPreadAll(fd, chunk.ibStored + ibIn, pb, cbPart))
                return FASTK_IoError;
        } else {
            if (chunk.format == kfmtDsarGDeflate)
                return FASTK_Unsupported;
            if (cbStoredHave < chunk.cbStored) {
                pbStored.reset(new uint8_t[chunk.cbStored]);
                cbStoredHave = chunk.cbStored;
            }
            if (cbChunkHave < chunk.cbLogical) {
                pbChunk.reset(new uint8_t[chunk.cbLogical]);
                cbChunkHave = chunk.cbLogical;
            }
            if (!FPreadAll(fd, chunk.ibStored, pbStored.get(), chunk.cbStored) ||
                !FDsarDecodeChunk(chunk.format, pbStored.get(), chunk.cbStored, pbChunk.get(), chunk.cbLogical))
                return FASTK_IoError;
            std::memcpy(pb, pbChunk.get() + ibIn, cbPart);
        }
        pb += cbPart;
        ib += cbPart;
        cb -= cbPart;
        ++iChunk;
    }
    return FASTK_Ok;
}

bool FDsarWrap(const std::string &data, uint8_t format, uint32_t cbChunk, std::string *pout)
{
    if (cbChunk == 0 || cbChunk > kcbDsarChunkMax ||
        (format != kfmtDsarStored && format != kfmtDsarZlib && format != kfmtDsarLz4))
        return false;
    const uint64_t cChunk = (data.size() + cbChunk - 1) / cbChunk;
    const uint64_t cbIndex = kcbDsarIndexHeader + cChunk * kcbDsarChunk;
    if (cbIndex > UINT32_MAX)
        return false;
    std::string &out = *pout;
    out.assign(size_t(cbIndex), '\0');
    out.replace(0, 4, kachDsarMagic, 4);
    PutLittleEndian(&out, 4, kverDsar, 4);
    PutLittleEndian(&out, 8, cChunk, 4);
    PutLittleEndian(&out, 12, cbIndex, 4);
    PutLittleEndian(&out, 16, data.size(), 8);
    std::string packed;
    for (uint64_t iChunk = 0; iChunk < cChunk; ++iChunk) {
        const uint64_t ib = iChunk * cbChunk;
        const uint32_t cb = uint32_t(std::min<uint64_t>(cbChunk, data.size() - ib));
        const char *pch = data.data() + ib;
        if (format == kfmtDsarZlib) {
            uLongf cbPacked = compressBound(cb);
            packed.resize(cbPacked);
            if (compress(reinterpret_cast<Bytef *>(packed.data()), &cbPacked, reinterpret_cast<const Bytef *>(pch),
                         cb) != Z_OK)
                return false;
            packed.resize(cbPacked);
        } else if (format == kfmtDsarLz4) {
            packed.resize(size_t(LZ4_compressBound(int(cb))));
            const int cbPacked = LZ4_compress_default(pch, packed.data(), int(cb), int(packed.size()));
            if (cbPacked <= 0)
                return false;
            packed.resize(size_t(cbPacked));
        } else {
            packed.assign(pch, cb);
        }
        const size_t ibEntry = size_t(kcbDsarIndexHeader + iChunk * kcbDsarChunk);
        PutLittleEndian(&out, ibEntry, ib, 8);
        PutLittleEndian(&out, ibEntry + 8, out.size(), 8);
        PutLittleEndian(&out, ibEntry + 16, cb, 4);
        PutLittleEndian(&out, ibEntry + 20, packed.size(), 4);
        out[ibEntry + 24] = char(format);
        out += packed;
    }
    return true;
}
