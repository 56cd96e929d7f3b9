#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes pack files (".xpps"): the 184-byte header, the table of contents and the data area,
// and the link-chunk streams of link sections. Everything is little-endian.
//
// The layout this writer fixes where the format leaves it open:
// - the TOC follows the header at offset 192, the data area follows the TOC at the next
//   multiple of 16, and the header's reserved bytes are zero;
// - an object table (fix-up 6) is a 64-bit object count followed by the objects' addresses;
// - a named entry (fix-up 14) is {uint64 name hash; pack; int32 definition count; int32
//   member count}, a spawn-set record (fix-up 1) holds its entry's name hash at byte 24;
// - a "CODE" chunk names the script code of the pack: int32 count, 4 bytes, then count
//   records {uint32 offset, uint32 size, uint32 frame bytes, uint32 local bytes}; the
//   loader verifies each block once the stream is linked and refuses the pack on a fault.

struct SXppsFixup
{
    uint8_t type;
    uint32_t target; // in the pack's offset space
    uint32_t value = 0;
};

struct SXppsSection
{
    uint8_t kind;    // 0 to 4
    uint32_t offset; // the section's base in the offset space; ascending, no overlap
    std::string bytes;
    std::vector<SXppsFixup> afixup;
};

struct SXppsGroup
{
    int32_t iFirst;
    int32_t cObject;
    int16_t scope = 0;
};

struct SXppsPack
{
    int16_t kind = 0;
    std::vector<SXppsSection> asection;
    std::vector<SXppsGroup> agroup;
};

// The pack's bytes; false with a message for sections out of order or overlapping, a kind
// outside 0..35 or a fix-up target outside its section.
bool FXppsWrite(const SXppsPack &pack, std::string *pbytes, std::string *pstrError);

// A ".packman" manifest of the packs named by their name hashes, ordinals 1, 2, ... in the
// given order, with the 16-byte content id and the session layer's count.
std::string XppsManifest(const std::vector<uint64_t> &ahashPack, const uint8_t abContentId[16],
                         int32_t cSecond);

// Little-endian appends, shared by the writers.
void XppsPut(std::string *pbytes, uint64_t u, int cb);
void XppsPutAt(std::string *pbytes, size_t ib, uint64_t u, int cb);

// The chunk tags.
constexpr uint32_t kxppsTagCid = 0x43494420;
constexpr uint32_t kxppsTagOtyp = 0x4f545950;
constexpr uint32_t kxppsTagIlnk = 0x494c4e4b;
constexpr uint32_t kxppsTagXlnk = 0x584c4e4b;
constexpr uint32_t kxppsTagSplp = 0x53504c50;
constexpr uint32_t kxppsTagCode = 0x434f4445;
constexpr uint32_t kxppsTagEnd = 0x454e4420;

// Argument and result types of script calls in link data.
struct SXppsLinkType
{
    uint8_t category = 0; // 0 primitive, 1 enum, 2 class, 3 id kind
    uint8_t fList = 0;
    uint8_t fRemote = 0;
    uint64_t hashType = 0;
};

struct SXppsLinkArg
{
    SXppsLinkType type;
    uint64_t hashName = 0;
};

// A native or symbol call to bind: the instruction's place and what the code declares.
struct SXppsCall
{
    uint32_t place;
    uint64_t hashOwner = 0; // symbol calls: the owner class
    uint64_t hashName;
    SXppsLinkType typeResult;
    std::vector<SXppsLinkArg> aarg;
};

struct SXppsMemberLink
{
    uint32_t place;
    uint64_t hashOwner;
    uint64_t hashMember;
};

struct SXppsOtyp
{
    uint32_t place;
    uint8_t f16 = 0;
    SXppsLinkType type;
};

struct SXppsXlnk
{
    uint8_t abId[16];
    uint32_t place;
    int32_t addend;
};

struct SXppsCode
{
    uint32_t offset;
    uint32_t cb;
    uint32_t cbFrame;
    uint32_t cbLocals;
};

// One link-chunk stream, its chunks in the order added, ended by "END ".
class CXppsLinkStream
{
public:
    void Cid(const std::vector<std::pair<uint32_t, uint64_t>> &aplace);
    void Otyp(const std::vector<SXppsOtyp> &aotyp);
    // Groups of {link type, ascending places}.
    void Ilnk(const std::vector<std::pair<int32_t, std::vector<uint32_t>>> &agroup);
    void Xlnk(const std::vector<SXppsXlnk> &axlnk);
    void Splp(const std::vector<SXppsMemberLink> &amember, const std::vector<SXppsCall> &asymbol,
              const std::vector<SXppsCall> &anative);
    void Code(const std::vector<SXppsCode> &acode);
    // Any chunk as given (tests of unknown tags and damaged payloads).
    void Raw(uint32_t tag, const std::string &payload);
    std::string Finish() const;

private:
    std::string m_bytes;
};

// The 16-bit words of an offset list naming the places (ascending, 4-aligned).
std::vector<int16_t> XppsOffsetWords(const std::vector<uint32_t> &aplace);
