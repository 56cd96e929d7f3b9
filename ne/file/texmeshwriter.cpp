#include "ne/file/texmeshwriter.h"

#include "ne/core/stream.h"
#include "ne/file/texman.h"
#include "ne/render/textureview.h"

#include <cstring>

namespace {

constexpr uint8_t kTexmanVersion = 1;
constexpr uint8_t kTexmanTargetPc = 29;

std::vector<uint8_t> Bytes(const CPagedOutStream &stream)
{
    std::vector<uint8_t> ab(size_t(stream.m_buf.m_cbTotal));
    stream.m_buf.CopyOut(ab.data(), int32_t(ab.size()), 0);
    return ab;
}

void WriteHeader(COutStream &stream, uint32_t magic, const uint8_t *pbId, int32_t ibData)
{
    stream.WriteU32(magic);
    stream.WriteU8(kTexmanVersion);
    stream.WriteU8(kTexmanTargetPc);
    stream.WriteU8(0);
    stream.WriteU8(0);
    uint8_t abId[16] = {};
    if (pbId)
        std::memcpy(abId, pbId, sizeof(abId));
    stream.Write(16, abId);
    stream.WriteU32(uint32_t(ibData));
    // An empty string list: its count alone.
    stream.WriteU32(0);
}

void WriteTextureDesc(COutStream &stream, const STexmanTextureDesc &desc)
{
    stream.WriteU64(desc.key);
    stream.WriteU8(desc.type);
    stream.WriteU8(desc.format);
    stream.WriteU8(desc.kind);
    stream.WriteU8(desc.grfConfig);
    stream.WriteU16(desc.dx);
    stream.WriteU16(desc.dy);
    stream.WriteU16(desc.dz);
    stream.WriteU8(desc.cLevel);
    stream.WriteU8(desc.grf);
    if (desc.grf & 1) {
        for (const auto &afl : desc.aafl)
            stream.WritePoint(afl[0], afl[1], afl[2]);
    }
    stream.WriteTag(0);
}

void WriteMeshTail(COutStream &stream, const STexmanMeshDesc &desc)
{
    stream.WriteTag(0);
    stream.WriteU32(uint32_t(desc.alod.size()));
    for (const STexmanLod &lod : desc.alod) {
        stream.WriteU64(lod.key);
        stream.WriteU32(lod.ibBlock);
        stream.WriteU8(lod.ab[0]);
        stream.WriteU8(lod.ab[1]);
        stream.WriteU8(lod.cBuffer);
        for (int i = 0; i < lod.cBuffer; ++i)
            stream.WriteU32(uint32_t(lod.aibBuffer[i]));
    }
    stream.WriteTag(0);
    stream.WriteU32(uint32_t(desc.cStep));
    for (int i = 0; i < desc.cStep; ++i) {
        stream.WriteU8(desc.astep[i].threshold);
        stream.WriteU32(uint32_t(desc.astep[i].ibEnd));
    }
}

// The packed offsets of the description's levels; the level count.
uint32_t Layout(const STexmanTextureDesc &desc, uint64_t aib[kcTextureViewMipOffsets])
{
    CTexman::STexture tex;
    tex.type = desc.type;
    tex.format = desc.format;
    tex.cLevel = desc.cLevel;
    tex.dx = desc.dx;
    tex.dy = desc.dy;
    tex.dz = desc.dz;
    CTextureView view;
    aib[0] = 0;
    return FDescribeTextureView(tex, 0, &view) ? view.ComputeMipOffsets64(aib) : 0;
}

} // namespace

uint64_t CbTexmanMips(const STexmanTextureDesc &desc)
{
    uint64_t aib[kcTextureViewMipOffsets];
    return aib[Layout(desc, aib)];
}

STexmanWriterTexture TexmanWriterTexture(const std::string &strName, const STexmanTextureDesc &desc,
                                         const std::vector<uint8_t> &abMips)
{
    STexmanWriterTexture tex;
    tex.strName = strName;
    tex.desc = desc;
    tex.ibData = kibTexmanBundleMips;
    uint64_t aib[kcTextureViewMipOffsets];
    const uint32_t cLevel = Layout(desc, aib);
    const uint8_t skip = TexmanDefaultTailSkip(TexmanSizeClass(desc.dx, desc.dy), cLevel, desc.grf);
    if (skip < cLevel && aib[cLevel] <= abMips.size())
        tex.abTail.assign(abMips.begin() + std::ptrdiff_t(aib[skip]), abMips.begin() + std::ptrdiff_t(aib[cLevel]));
    return tex;
}

std::vector<uint8_t> WriteTexmanManifest(const std::vector<STexmanWriterTexture> &atex,
                                         const std::vector<STexmanMeshDesc> &amesh)
{
    // Two passes: the tail offsets depend on the size of everything before the tails.
    uint64_t ibTails = 0;
    for (int pass = 0; pass < 2; ++pass) {
        CPagedOutStream stream(kgrfStreamDefault, MEMK_TextureStreaming);
        WriteHeader(stream, kmagicTexmanManifest, nullptr, 0);
        stream.WriteU32(uint32_t(atex.size()));
        stream.WriteU32(uint32_t(amesh.size()));
        uint64_t ibTail = ibTails;
        for (const STexmanWriterTexture &tex : atex) {
            stream.WriteString(tex.strName.c_str());
            uint8_t abId[16] = {};
            stream.Write(16, abId);
            WriteTextureDesc(stream, tex.desc);
            stream.WriteU64(tex.ibData);
            stream.WriteU64(ibTail);
            ibTail += tex.abTail.size();
        }
        stream.WriteTag(0);
        for (const STexmanMeshDesc &desc : amesh) {
            stream.WriteTag(0);
            stream.WriteString(desc.strName.Psz());
            stream.Write(16, desc.abId);
            stream.WriteU32(desc.ibBase);
            stream.WriteU32(desc.cbData);
            WriteMeshTail(stream, desc);
        }
        stream.WriteTag(0);
        if (pass == 0) {
            ibTails = uint64_t(stream.Position()) + 4;
            continue;
        }
        stream.WriteU32(uint32_t(ibTail));
        for (const STexmanWriterTexture &tex : atex)
            stream.Write(int32_t(tex.abTail.size()), tex.abTail.data());
        stream.WriteTag(0);
        return Bytes(stream);
    }
    return {};
}

std::vector<uint8_t> WriteTexmanTextureBundle(const STexmanTextureDesc &desc, const std::vector<uint8_t> &abMips)
{
    CPagedOutStream stream(kgrfStreamDefault, MEMK_TextureStreaming);
    WriteHeader(stream, kmagicTexmanTexture, nullptr, int32_t(kibTexmanBundleMips));
    stream.WriteTag(0);
    stream.WriteU32(1);
    WriteTextureDesc(stream, desc);
    std::vector<uint8_t> ab = Bytes(stream);
    ab.resize(kibTexmanBundleMips, 0);
    ab.insert(ab.end(), abMips.begin(), abMips.end());
    return ab;
}

std::vector<uint8_t> WriteTexmanMeshBundle(const STexmanMeshDesc &desc, const std::vector<uint8_t> &abData)
{
    CPagedOutStream stream(kgrfStreamDefault, MEMK_MeshStreaming);
    WriteHeader(stream, kmagicTexmanMesh, desc.abId, int32_t(desc.ibBase));
    stream.WriteU32(desc.cbData);
    WriteMeshTail(stream, desc);
    std::vector<uint8_t> ab = Bytes(stream);
    if (ab.size() < desc.ibBase)
        ab.resize(desc.ibBase, 0);
    ab.insert(ab.end(), abData.begin(), abData.end());
    return ab;
}
