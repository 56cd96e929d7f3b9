#include "ne/mission/taskgraphimage.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/mission/taskgraph.h"

#include <cstdlib>
#include <cstring>

CTaskGraphBlob::~CTaskGraphBlob()
{
    std::free(m_pb);
}

bool CTaskGraphBlob::FLoad(const void *pv, size_t cb)
{
    std::free(m_pb);
    m_pb = nullptr;
    m_cb = 0;
    const auto *pbSrc = static_cast<const uint8_t *>(pv);
    uint32_t cbImage = 0;
    uint32_t cFixup = 0;
    if (cb < kcbTaskGraphBlobHeader || std::memcmp(pbSrc, kszTaskGraphBlobMagic, 4) != 0) {
        qv::LogChannel("TaskGraph", "Task graph blob refused: not a task graph blob\n");
        return false;
    }
    std::memcpy(&cbImage, pbSrc + 4, 4);
    std::memcpy(&cFixup, pbSrc + 8, 4);
    if (cbImage < sizeof(STaskGraphImage) || cbImage % 8 != 0 ||
        uint64_t(kcbTaskGraphBlobHeader) + cbImage + uint64_t(cFixup) * 4 != cb) {
        qv::LogChannel("TaskGraph", "Task graph blob refused: sizes do not add up\n");
        return false;
    }
    auto *pb = static_cast<uint8_t *>(std::aligned_alloc(16, (cbImage + 15) & ~size_t(15)));
    if (!pb)
        return false;
    std::memcpy(pb, pbSrc + kcbTaskGraphBlobHeader, cbImage);
    const uint8_t *pbFixup = pbSrc + kcbTaskGraphBlobHeader + cbImage;
    for (uint32_t i = 0; i < cFixup; ++i) {
        uint32_t off;
        std::memcpy(&off, pbFixup + 4 * i, 4);
        uint64_t target;
        if (off % 8 != 0 || uint64_t(off) + 8 > cbImage ||
            (std::memcpy(&target, pb + off, 8), target >= cbImage)) {
            qv::LogChannel("TaskGraph", "Task graph blob refused: fix-up %u outside the image\n", i);
            std::free(pb);
            return false;
        }
        const uint64_t address = target == 0 ? 0 : uint64_t(reinterpret_cast<uintptr_t>(pb)) + target;
        std::memcpy(pb + off, &address, 8);
    }
    m_pb = pb;
    m_cb = cbImage;
    return true;
}
