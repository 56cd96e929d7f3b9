#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compressed container files of the storage backend's CPU path: a
// little-endian "DSAR" index at the start, then stored chunks whose
// decompressed bytes tile the file's logical range. A file without the magic
// is a plain file. Any thread; nothing here holds state between calls.

constexpr int kcbDsarHeader = 24;
constexpr int kcbDsarIndexHeader = 32; // the header and the reserved word
constexpr int kcbDsarChunk = 32;
constexpr uint32_t kverDsar = 0x10003;
constexpr uint32_t kgrfDsarVersionMask = 0x7fffffff; // bit 31 is not examined

// Chunk formats.
constexpr uint8_t kfmtDsarStored = 0;
constexpr uint8_t kfmtDsarZlib = 1;
constexpr uint8_t kfmtDsarGDeflate = 2;
constexpr uint8_t kfmtDsarLz4 = 3;

// The largest logical size of one chunk a reader accepts: chunks are
// decompressed whole into memory.
constexpr uint32_t kcbDsarChunkMax = 64u << 20;

struct SDsarChunk
{
    uint64_t ibLogical;
    uint64_t ibStored;
    uint32_t cbLogical;
    uint32_t cbStored;
    uint8_t format;
};

// Results of reading an index.
enum dsark : int
{
    DSARK_Loaded = 0,
    DSARK_ReadError = 1,
    DSARK_Plain = 2,
    DSARK_Unsupported = 3, // a version this reader does not know
    DSARK_Damaged = 4,     // sizes, counts or ranges that do not fit
};

class CDsarIndex
{
public:
    // The chunk holding logical byte ib; -1 when none.
    int IChunkOf(uint64_t ib) const;

    uint64_t m_cbLogical = 0;
    std::vector<SDsarChunk> m_achunk;
};

// Parses an index read whole from a file of cbFile bytes (pb starts with the
// magic). Checks that the index lies in the file, the chunk count fits the
// index, the chunks tile [0, logical size) in order, every stored range lies
// in the file, the format is at most 3, and a stored chunk is as long as its
// logical bytes.
dsark DsarParseIndex(const uint8_t *pb, uint64_t cb, uint64_t cbFile, CDsarIndex *pindex);

// Reads the index of an open file of cbFile bytes; *ppindex is set when one
// is loaded (the caller deletes it).
dsark DsarReadIndex(int fd, uint64_t cbFile, CDsarIndex **ppindex);

// Reads cb logical bytes at ib: through the index when there is one, else
// straight from the file. Returns a file status: 0, 22 when the range runs
// past the end, 17 when data did not arrive or did not decode to exactly the
// chunk's size, 25 for a format this reader cannot decode.
int32_t DsarRead(int fd, const CDsarIndex *pindex, uint64_t ib, uint8_t *pb, uint64_t cb);

// Decodes one stored chunk into exactly cbLogical bytes; false otherwise.
bool FDsarDecodeChunk(uint8_t format, const uint8_t *pbStored, uint32_t cbStored, uint8_t *pbOut,
                      uint32_t cbLogical);

// Wraps bytes into a container of chunks of cbChunk logical bytes (the last
// may be shorter) in one format: stored, zlib or LZ4. False for GDeflate,
// which has no encoder here, and for a chunk size of 0 or above the largest.
bool FDsarWrap(const std::string &data, uint8_t format, uint32_t cbChunk, std::string *pout);
