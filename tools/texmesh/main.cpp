// texmesh: writes a texture and mesh manifest with its texture tails, and the texture and mesh
// data files below "bitmaps" and "meshes", from a short text description; lists such files.

#include "ne/core/hashname.h"
#include "ne/core/stream.h"
#include "ne/core/strary.h"
#include "ne/file/texmeshformat.h"
#include "ne/file/texmeshwriter.h"
#include "ne/file/wholefile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kpszUsage =
    "usage: texmesh build DESCRIPTION PACK OUTDIR\n"
    "       texmesh dump FILE\n"
    "Writes OUTDIR/PACK.texmeshman, with the tails of its textures inline, and the data\n"
    "files OUTDIR/bitmaps/NAME and OUTDIR/meshes/NAME; or lists a manifest, texture data\n"
    "file or mesh data file. Description lines ('#' starts a comment):\n"
    "  texture NAME KEY SIZE LEVELS FORMAT   square texture, KEY in hex, FORMAT 0..23\n"
    "  mesh NAME BYTES THRESHOLD:END...      mesh data and its load steps (END from the\n"
    "                                        data's start, increasing, the last = BYTES)\n"
    "Texel and mesh bytes are a fixed pattern of the name.\n";

constexpr uint32_t kibMeshData = 4096;
constexpr uint64_t kkeyMeshLod = 0x1000;

std::vector<uint8_t> Pattern(const std::string &strName, uint64_t cb)
{
    const uint64_t seed = uint64_t(HashName(strName.c_str()));
    std::vector<uint8_t> ab(cb);
    for (uint64_t ib = 0; ib < cb; ++ib)
        ab[ib] = uint8_t((seed >> (8 * (ib % 8))) + ib * 31);
    return ab;
}

bool FWrite(const std::filesystem::path &path, const std::vector<uint8_t> &ab)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(ab.data()), std::streamsize(ab.size()));
    if (!out)
        std::fprintf(stderr, "texmesh: cannot write \"%s\"\n", path.c_str());
    return bool(out);
}

bool FBuild(const char *pszDesc, const char *pszPack, const char *pszOut)
{
    std::string text;
    if (!FReadWholeFile(pszDesc, &text)) {
        std::fprintf(stderr, "texmesh: cannot read \"%s\"\n", pszDesc);
        return false;
    }
    const std::filesystem::path dirOut(pszOut);
    std::vector<STexmanWriterTexture> atex;
    std::vector<STexmanMeshDesc> amesh;
    std::istringstream lines(text);
    std::string line;
    for (int iLine = 1; std::getline(lines, line); ++iLine) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string strKind, strName;
        if (!(words >> strKind))
            continue;
        words >> strName;
        if (!FTexmanNameSafe(strName.c_str())) {
            std::fprintf(stderr, "texmesh: line %d: the name must stay inside its folder\n", iLine);
            return false;
        }
        if (strKind == "texture") {
            std::string strKey;
            unsigned size = 0, cLevel = 0, format = 0;
            if (!(words >> strKey >> size >> cLevel >> format) || size == 0 || size > 65535 || cLevel == 0 ||
                cLevel > unsigned(kcTexmanLevelMax) || format > kTexmanFormatMax) {
                std::fprintf(stderr, "texmesh: line %d: texture NAME KEY SIZE LEVELS FORMAT\n", iLine);
                return false;
            }
            STexmanTextureDesc desc;
            desc.key = std::stoull(strKey, nullptr, 16);
            desc.format = uint8_t(format);
            desc.grfConfig = 1;
            desc.dx = desc.dy = uint16_t(size);
            desc.dz = 1;
            desc.cLevel = uint8_t(cLevel);
            const std::vector<uint8_t> abMips = Pattern(strName, CbTexmanMips(desc));
            atex.push_back(TexmanWriterTexture(strName, desc, abMips));
            if (!FWrite(dirOut / "bitmaps" / strName, WriteTexmanTextureBundle(desc, abMips)))
                return false;
        } else if (strKind == "mesh") {
            STexmanMeshDesc desc;
            desc.strName.AssignSz(strName.c_str());
            desc.ibBase = kibMeshData;
            std::string strStep;
            if (!(words >> desc.cbData)) {
                std::fprintf(stderr, "texmesh: line %d: mesh NAME BYTES THRESHOLD:END...\n", iLine);
                return false;
            }
            while (words >> strStep) {
                const size_t ich = strStep.find(':');
                if (ich == std::string::npos || desc.cStep >= kcTexmanMeshStepMax) {
                    std::fprintf(stderr, "texmesh: line %d: at most 8 steps THRESHOLD:END\n", iLine);
                    return false;
                }
                desc.astep[desc.cStep++] = {uint8_t(std::stoul(strStep.substr(0, ich))),
                                            int32_t(std::stol(strStep.substr(ich + 1)))};
            }
            STexmanLod lod;
            lod.key = kkeyMeshLod;
            lod.cBuffer = 0;
            desc.alod.push_back(lod);
            if (!FWrite(dirOut / "meshes" / strName, WriteTexmanMeshBundle(desc, Pattern(strName, desc.cbData))))
                return false;
            amesh.push_back(desc);
        } else {
            std::fprintf(stderr, "texmesh: line %d: unknown kind \"%s\"\n", iLine, strKind.c_str());
            return false;
        }
    }
    const std::vector<uint8_t> abManifest = WriteTexmanManifest(atex, amesh);
    // Read back through the checked reader, so a description the engine would refuse fails here.
    STexmanManifest man;
    if (!FReadTexmanManifest(abManifest.data(), abManifest.size(), &man)) {
        std::fprintf(stderr, "texmesh: the description makes a manifest the engine refuses\n");
        return false;
    }
    return FWrite(dirOut / (std::string(pszPack) + ".texmeshman"), abManifest);
}

void PrintTexture(const STexmanTextureDesc &desc)
{
    std::printf("key %016" PRIx64 "  type %u  format %u  kind %u  configurations %02x  %ux%ux%u  levels %u  flags %u",
                desc.key, desc.type, desc.format, desc.kind, desc.grfConfig, desc.dx, desc.dy, desc.dz, desc.cLevel,
                desc.grf);
}

void PrintMesh(const STexmanMeshDesc &desc)
{
    std::printf("base %u  bytes %u  lods %zu  steps", desc.ibBase, desc.cbData, desc.alod.size());
    for (int i = 0; i < desc.cStep; ++i)
        std::printf(" %u:%d", desc.astep[i].threshold, desc.astep[i].ibEnd);
    std::printf("\n");
    for (const STexmanLod &lod : desc.alod)
        std::printf("    lod %016" PRIx64 "  block %u  buffers %u\n", lod.key, lod.ibBlock, lod.cBuffer);
}

bool FDump(const char *pszPath)
{
    std::string bytes;
    if (!FReadWholeFile(pszPath, &bytes) || bytes.size() < size_t(kcbTexmanHeader)) {
        std::fprintf(stderr, "texmesh: cannot read \"%s\"\n", pszPath);
        return false;
    }
    const auto *pb = reinterpret_cast<const uint8_t *>(bytes.data());
    uint32_t magic = 0;
    std::memcpy(&magic, pb, 4);
    if (magic == kmagicTexmanManifest) {
        STexmanManifest man;
        if (!FReadTexmanManifest(pb, bytes.size(), &man)) {
            std::fprintf(stderr, "texmesh: \"%s\" is not a valid manifest\n", pszPath);
            return false;
        }
        std::printf("manifest: %zu textures, %zu meshes, tails end at %u\n", man.atex.size(), man.amesh.size(),
                    man.ibTailEnd);
        for (const STexmanManifestTexture &tex : man.atex) {
            std::printf("texture %s  ", tex.strName.Psz());
            PrintTexture(tex.desc);
            std::printf("  data %u  tail %" PRIu64 " bytes at %" PRIu64 "\n", tex.ibData, tex.cbTail, tex.ibTail);
        }
        for (const STexmanMeshDesc &mesh : man.amesh) {
            std::printf("mesh %s  ", mesh.strName.Psz());
            PrintMesh(mesh);
        }
        return true;
    }
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(bytes.size(), bytes.data(), false, 0);
    STexmanHeader hdr;
    CStrAry arystr;
    if (magic == kmagicTexmanTexture && FReadTexmanHeader(stream, magic, &hdr)) {
        stream.ReadStringList(&arystr);
        const bool fGuard = stream.FReadTag(0);
        const int32_t c = stream.ReadI32();
        std::printf("texture data file: mip data at %d, %d descriptions\n", hdr.ibData, fGuard ? c : 0);
        for (int32_t i = 0; fGuard && i < c; ++i) {
            STexmanTextureDesc desc;
            if (!FReadTexmanTextureDesc(stream, &desc))
                return false;
            PrintTexture(desc);
            std::printf("\n");
        }
        return fGuard;
    }
    if (magic == kmagicTexmanMesh && FReadTexmanHeader(stream, magic, &hdr)) {
        stream.ReadStringList(&arystr);
        STexmanMeshDesc desc;
        desc.ibBase = uint32_t(hdr.ibData);
        if (hdr.ibData < 0 || !FReadTexmanMeshBundleDesc(stream, &desc)) {
            std::fprintf(stderr, "texmesh: \"%s\" is not a valid mesh data file\n", pszPath);
            return false;
        }
        std::printf("mesh data file: ");
        PrintMesh(desc);
        return true;
    }
    std::fprintf(stderr, "texmesh: \"%s\" is not a manifest or data file\n", pszPath);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kpszUsage, stdout);
        return 0;
    }
    if (argc == 5 && !std::strcmp(argv[1], "build"))
        return FBuild(argv[2], argv[3], argv[4]) ? 0 : 1;
    if (argc == 3 && !std::strcmp(argv[1], "dump"))
        return FDump(argv[2]) ? 0 : 1;
    std::fputs(kpszUsage, stderr);
    return 2;
}
