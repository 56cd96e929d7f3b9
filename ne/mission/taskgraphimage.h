#pragma once

#include <cstddef>
#include <cstdint>

struct STaskGraphImage;

// The class of the pack object that holds a task-graph image; the image starts at the object.
constexpr int32_t kcidTaskGraphData = 1224;

// A task-graph image as a self-contained blob (what the graph compiler writes for tests and
// tools, where no pack linker fixes the pointers up):
//   header {char magic[4] "TGB1"; uint32 cbImage; uint32 cFixup; uint32 reserved}
//   cbImage bytes of image, the STaskGraphImage record first; every pointer field holds the
//     offset of its target within the image, 0 for null
//   cFixup uint32 offsets of the pointer fields, each 8-aligned
// Little-endian, like the engine.
constexpr char kszTaskGraphBlobMagic[5] = "TGB1";
constexpr uint32_t kcbTaskGraphBlobHeader = 16;

// The image of a blob with its pointers fixed up, in memory it owns; the image cannot outlive
// it. Main thread.
class CTaskGraphBlob
{
public:
    CTaskGraphBlob() = default;
    ~CTaskGraphBlob();
    CTaskGraphBlob(const CTaskGraphBlob &) = delete;
    CTaskGraphBlob &operator=(const CTaskGraphBlob &) = delete;

    // False, with a log line, for a damaged blob: a bad header, a size that does not add up, a
    // fix-up outside the image or a pointer whose target lies outside it.
    bool FLoad(const void *pv, size_t cb);

    const STaskGraphImage *PImage() const { return reinterpret_cast<const STaskGraphImage *>(m_pb); }
    size_t CbImage() const { return m_cb; }

private:
    uint8_t *m_pb = nullptr;
    size_t m_cb = 0;
};
