#include "extern/qvapp/Src/qvlog.h"
#include "tools/physgen/physgen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kmagicImage = 0x48535051; // "QPSH"
constexpr uint32_t kversionImage = 1;
constexpr uint64_t kcbAlign = 16;

struct SImageHeader
{
    uint32_t magic;
    uint32_t version;
    uint32_t cRecord;
    uint32_t offRecords;
    uint32_t offField; // 0: no height field
    uint32_t cbImage;
    uint32_t aUnused[2];
};
static_assert(sizeof(SImageHeader) == 32);

struct SImageField
{
    int32_t xMin, yMin, cx, cy, cTerrainMaterial;
    uint32_t offHeight, offMaterial, offSurface;
};
static_assert(sizeof(SImageField) == 32);

uint64_t AlignUp(uint64_t cb)
{
    return (cb + kcbAlign - 1) & ~(kcbAlign - 1);
}

// Appends the bytes 16-aligned and returns their offset (0 for none).
uint64_t AppendArray(std::vector<uint8_t> &image, const void *pv, uint64_t cb)
{
    if (!pv || cb == 0)
        return 0;
    const uint64_t off = AlignUp(image.size());
    image.resize(off + cb);
    std::memcpy(image.data() + off, pv, cb);
    return off;
}

template <class T> void StoreOffset(T *&pField, uint64_t off)
{
    std::memcpy(static_cast<void *>(&pField), &off, sizeof(off));
}

template <class T> uint64_t LoadOffset(T *const &pField)
{
    uint64_t off;
    std::memcpy(&off, static_cast<const void *>(&pField), sizeof(off));
    return off;
}

// Turns the offset in pField into a pointer into the image when cb bytes from it lie inside.
template <class T>
bool FResolve(T *&pField, uint8_t *pbImage, uint64_t cbImage, uint64_t cb, uint64_t cbAlign)
{
    const uint64_t off = LoadOffset(pField);
    if (off == 0) {
        pField = nullptr;
        return true;
    }
    if (off % cbAlign != 0 || off > cbImage || cb > cbImage - off)
        return false;
    pField = reinterpret_cast<T *>(pbImage + off);
    return true;
}

} // namespace

void PhysGenWriteImage(const std::vector<const SPhysGenShape *> &aryShape, const SPhysGenHeightField *pfield,
                       std::vector<uint8_t> &image)
{
    image.assign(sizeof(SImageHeader), 0);
    const uint64_t offRecords = AlignUp(image.size());
    image.resize(offRecords + aryShape.size() * sizeof(SPhysShapeData));
    for (size_t i = 0; i < aryShape.size(); ++i) {
        const SPhysShapeData &src = aryShape[i]->data;
        SPhysShapeData rec = src;
        StoreOffset(rec.avert, AppendArray(image, src.avert, uint64_t(src.cVert) * sizeof(SPhysVertex)));
        StoreOffset(rec.aloop, AppendArray(image, src.aloop, uint64_t(src.cLoop) * sizeof(SPhysLoopEntry)));
        const uint64_t offPlanes = AppendArray(image, src.aplaneBsp, uint64_t(src.cPlane) * sizeof(SVec4));
        StoreOffset(rec.aplaneBsp, offPlanes);
        StoreOffset(rec.aplaneFace,
                    src.aplaneFace == src.aplaneBsp
                        ? offPlanes
                        : AppendArray(image, src.aplaneFace, uint64_t(src.cFace) * sizeof(SVec4)));
        StoreOffset(rec.aface, AppendArray(image, src.aface, uint64_t(src.cFace) * sizeof(SPhysShapeFace)));
        StoreOffset(rec.anodeBsp,
                    AppendArray(image, src.anodeBsp, uint64_t(src.cBspNode) * sizeof(SPhysBspNode)));
        rec.ppvPart = nullptr;
        rec.psweep = nullptr;
        std::memcpy(image.data() + offRecords + i * sizeof(SPhysShapeData), &rec, sizeof(rec));
    }
    SImageHeader header = {kmagicImage, kversionImage, uint32_t(aryShape.size()), uint32_t(offRecords), 0, 0,
                           {}};
    if (pfield) {
        const STerrainSamples &s = pfield->samples;
        const uint64_t cSample = uint64_t(s.cx) * uint64_t(s.cy);
        SImageField field = {s.xMin, s.yMin, s.cx, s.cy, s.cTerrainMaterial, 0, 0, 0};
        field.offHeight = uint32_t(AppendArray(image, s.aflHeight, cSample * sizeof(float)));
        field.offMaterial = uint32_t(AppendArray(image, s.abMaterial, cSample));
        field.offSurface =
            uint32_t(AppendArray(image, s.aiSurfaceMaterial, uint64_t(s.cTerrainMaterial) * sizeof(int16_t)));
        header.offField = uint32_t(AppendArray(image, &field, sizeof(field)));
    }
    image.resize(AlignUp(image.size()));
    header.cbImage = uint32_t(image.size());
    std::memcpy(image.data(), &header, sizeof(header));
}

bool PhysGenReadImage(const uint8_t *pb, uint64_t cb, SPhysGenImage &out)
{
    out = SPhysGenImage();
    SImageHeader header;
    if (!pb || cb < sizeof(header) || cb > 0xffffffffu) {
        qv::LogChannel("Phys", "PhysGenReadImage: not a shape image (%llu bytes)\n", (unsigned long long)cb);
        return false;
    }
    std::memcpy(&header, pb, sizeof(header));
    if (header.magic != kmagicImage || header.version != kversionImage || header.cbImage != cb ||
        header.offRecords % kcbAlign != 0 || header.offRecords > cb ||
        uint64_t(header.cRecord) * sizeof(SPhysShapeData) > cb - header.offRecords) {
        qv::LogChannel("Phys", "PhysGenReadImage: the header does not describe a shape image\n");
        return false;
    }
    out.aryStorage.resize(AlignUp(cb) / sizeof(SVec4));
    uint8_t *pbImage = reinterpret_cast<uint8_t *>(out.aryStorage.data());
    std::memcpy(pbImage, pb, cb);

    for (uint32_t i = 0; i < header.cRecord; ++i) {
        auto *pdata =
            reinterpret_cast<SPhysShapeData *>(pbImage + header.offRecords + i * sizeof(SPhysShapeData));
        SPhysShapeData &d = *pdata;
        const bool fInside =
            FResolve(d.avert, pbImage, cb, uint64_t(d.cVert) * sizeof(SPhysVertex), 4) &&
            FResolve(d.aloop, pbImage, cb, uint64_t(d.cLoop) * sizeof(SPhysLoopEntry), 4) &&
            FResolve(d.aplaneFace, pbImage, cb, uint64_t(d.cFace) * sizeof(SVec4), 16) &&
            FResolve(d.aface, pbImage, cb, uint64_t(d.cFace) * sizeof(SPhysShapeFace), 2) &&
            FResolve(d.anodeBsp, pbImage, cb, uint64_t(d.cBspNode) * sizeof(SPhysBspNode), 2) &&
            FResolve(d.aplaneBsp, pbImage, cb, uint64_t(d.cPlane) * sizeof(SVec4), 16);
        // Run-time links are never stored.
        d.ppvPart = nullptr;
        d.psweep = nullptr;
        if (!fInside) {
            qv::LogChannel("Phys", "PhysGenReadImage: record %u points outside the image; refused\n", i);
            ++out.cRefused;
            continue;
        }
        if (!d.FCheck()) {
            ++out.cRefused;
            continue;
        }
        out.aryShape.push_back(pdata);
    }

    if (header.offField != 0) {
        SImageField field;
        if (header.offField % kcbAlign != 0 || header.offField > cb || sizeof(field) > cb - header.offField) {
            qv::LogChannel("Phys", "PhysGenReadImage: the height field lies outside the image\n");
            return false;
        }
        std::memcpy(&field, pbImage + header.offField, sizeof(field));
        STerrainSamples &s = out.samples;
        s = {field.xMin, field.yMin, field.cx, field.cy, nullptr, nullptr, nullptr, field.cTerrainMaterial};
        const uint64_t cSample = field.cx > 0 && field.cy > 0 ? uint64_t(field.cx) * uint64_t(field.cy) : 0;
        const uint64_t cMaterial = field.cTerrainMaterial > 0 ? uint64_t(field.cTerrainMaterial) : 0;
        uint64_t offHeight = field.offHeight, offMaterial = field.offMaterial, offSurface = field.offSurface;
        const float *pflHeight;
        const uint8_t *pbMaterial;
        const int16_t *piSurface;
        StoreOffset(pflHeight, offHeight);
        StoreOffset(pbMaterial, offMaterial);
        StoreOffset(piSurface, offSurface);
        if (cSample == 0 || offHeight == 0 || !FResolve(pflHeight, pbImage, cb, cSample * sizeof(float), 4) ||
            !FResolve(pbMaterial, pbImage, cb, cSample, 1) ||
            !FResolve(piSurface, pbImage, cb, cMaterial * sizeof(int16_t), 2)) {
            qv::LogChannel("Phys", "PhysGenReadImage: the height field's samples lie outside the image\n");
            return false;
        }
        s.aflHeight = pflHeight;
        s.abMaterial = pbMaterial;
        s.aiSurfaceMaterial = piSurface;
        s.cTerrainMaterial = piSurface ? field.cTerrainMaterial : 0;
        out.fHeightField = true;
    }
    return true;
}

bool PhysGenWriteFile(const std::string &path, const std::vector<uint8_t> &image)
{
    FILE *pf = std::fopen(path.c_str(), "wb");
    if (!pf)
        return false;
    const bool fWritten = std::fwrite(image.data(), 1, image.size(), pf) == image.size();
    return std::fclose(pf) == 0 && fWritten;
}
