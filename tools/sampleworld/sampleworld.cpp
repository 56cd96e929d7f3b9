#include "tools/sampleworld/sampleworld.h"

#include "ne/core/hashname.h"
#include "ne/file/archivewriter.h"
#include "ne/file/dsar.h"
#include "ne/file/texmeshwriter.h"
#include "tools/spliceasm/spliceasm.h"
#include "tools/xpps/xppstext.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace sampleworld {

namespace {

constexpr int32_t kcidDefinition = 712;
constexpr uint32_t kcbDataSection = kibCode;
constexpr int32_t kcidNodeData = 1161; // a proxy file's data
constexpr uint32_t kcbCodeFrame = 256;
constexpr uint32_t kcbCodeLocals = 256;
constexpr uint32_t kcbDsarChunk = 65536;

// The code of the spawning pack: the absolute value of -5 through a global native.
constexpr const char *kpszCode = "scopeframe\n.u64 0\n.u32 256\n"
                                 "pushdata x=8 y=8\n.align 8\n.i32 0\n.i32 -5\n"
                                 "gcall x=8\n.native nabs mask=1\n"
                                 "pop x=4\nret x=4 y=4 z=2\n";

void PutU32(std::string *pbytes, uint32_t ib, uint32_t u)
{
    XppsPutAt(pbytes, ib, u, 4);
}

} // namespace

const SSamplePack g_asamplepack[5] = {
    {"world/root", 18}, {"world/main", 2}, {"world/sky", 3}, {"world/props", 9}, {"world/groups", 12},
};

SXppsPack DataPack(int16_t kind, const std::string &strSetName, int32_t cidObject, const std::string &strCode)
{
    SXppsPack pack;
    pack.kind = kind;
    SXppsSection data{0, 0, std::string(kcbDataSection, '\0'), {}};
    std::string &b = data.bytes;
    XppsPutAt(&b, 0, 2, 8);
    PutU32(&b, 8, kibObj0);
    PutU32(&b, 16, kibObj1);
    PutU32(&b, kibObj0 + 16, uint32_t(cidObject));
    PutU32(&b, kibObj1 + 16, uint32_t(cidObject));
    const uint32_t an[6] = {2, 2, 5, 6, 1, 0};
    for (int i = 0; i < 6; ++i)
        PutU32(&b, kibIndexTable + 4 * uint32_t(i), an[i]);
    const uint64_t hashSet = uint64_t(HashName(strSetName.c_str()));
    XppsPutAt(&b, kibNamedEntry, hashSet, 8);
    PutU32(&b, kibNamedEntry + 16, kibNodeRecord);
    PutU32(&b, kibNamedEntry + 24, 1); // one node
    PutU32(&b, kibNamedEntry + 32, kibObjectRecords);
    PutU32(&b, kibNamedEntry + 40, 2);      // two objects
    PutU32(&b, kibNamedEntry + 84, ~0u);    // static indices: the object count
    PutU32(&b, kibNodeRecord, kibNodeSlot); // the node: a root of objects [0, 1)
    XppsPutAt(&b, kibNodeRecord + 8, ~0ull, 8);
    XppsPutAt(&b, kibNodeRecord + 16, 0xffff, 2);
    XppsPutAt(&b, kibNodeRecord + 20, 1, 2);
    PutU32(&b, kibNodeSlot, kibNodeData);
    PutU32(&b, kibNodeData + 16, uint32_t(kcidNodeData));
    for (uint32_t i = 0; i < 2; ++i) { // object i: the table's object i, a root of the node
        const uint32_t ib = kibObjectRecords + 64 * i;
        PutU32(&b, ib, 8 + 8 * i);
        XppsPutAt(&b, ib + 10, 0xffff, 2);
        XppsPutAt(&b, ib + 12, 0xffff, 2);
        PutU32(&b, ib + 40, 0x3f800000); // w of the rotation
        for (uint32_t k = 0; k < 3; ++k)
            PutU32(&b, ib + 44 + 4 * k, 0x3f800000);
        XppsPutAt(&b, ib + 56, 0xffffffffu, 4);
    }
    XppsPutAt(&b, kibSpawnRecord + 24, hashSet, 8);
    b[kibSpawnFixup] = strSetName.empty() ? 0 : 1; // tag 1: the pack's own spawn-set record
    PutU32(&b, kibSpawnFixup + 8, kibSpawnPointer);
    PutU32(&b, kibSpawnPointer, kibSpawnRecord);
    data.afixup = {{6, 0}, {26, kibIndexTable}, {14, kibNamedEntry}, {1, kibSpawnFixup}, {11, kibNodeSlot}};

    CXppsLinkStream stream;
    stream.Ilnk({{0,
                  {8, 16, kibNamedEntry + 16, kibNamedEntry + 32, kibSpawnFixup + 8, kibSpawnPointer,
                   kibNodeRecord, kibObjectRecords, kibObjectRecords + 64, kibNodeSlot}}});
    stream.Cid({{kibCidPlace, 0x5eed5eedull}}); // a name no class has
    CSpliceAsmImage image;
    std::string strError;
    if (!strCode.empty() && FSpliceAssembleUnlinked(strCode, &image, &strError)) {
        b.replace(kibCode, std::string::npos, reinterpret_cast<const char *>(image.PbCode()), image.Cb());
        std::vector<SXppsCall> anative;
        for (const auto &site : image.m_arynative) {
            SXppsCall call{kibCode + site.ibInsn, 0, site.hash, {}, {}};
            FXppsLinkTypeOf(site.typeResult, &call.typeResult);
            for (const auto &arg : site.aryarg) {
                SXppsLinkArg linkarg{{}, arg.first};
                FXppsLinkTypeOf(arg.second, &linkarg.type);
                call.aarg.push_back(linkarg);
            }
            anative.push_back(call);
        }
        stream.Splp({}, {}, anative);
        stream.Code({{kibCode, uint32_t(image.Cb()), kcbCodeFrame, kcbCodeLocals}});
    }
    pack.asection.push_back(data);
    pack.asection.push_back({2, kibLinkSection, stream.Finish(), {{0, kibLinkSection}}});
    pack.agroup.push_back({0, 2, 0});
    return pack;
}

std::vector<uint8_t> SampleTextureMips(int iTexture)
{
    uint64_t cb = 0;
    for (int i = 0; i < kcSampleTextureLevel; ++i) {
        const uint64_t cx = std::max(1, kcxSampleTexture >> i);
        cb += cx * cx * 4;
    }
    std::vector<uint8_t> ab(cb);
    for (uint64_t ib = 0; ib < cb; ++ib)
        ab[ib] = uint8_t((ib * 131 + ib / 4093) ^ uint64_t(iTexture * 37));
    return ab;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleStreamedFiles()
{
    const std::string strPack = g_asamplepack[kiSamplePackSpawning].pszName;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> afile;
    std::vector<STexmanWriterTexture> atex;
    for (int i = 0; i < kcSampleTexture; ++i) {
        STexmanTextureDesc desc;
        desc.key = kkeySampleTextureFirst + uint64_t(i);
        desc.grfConfig = 1;
        desc.dx = desc.dy = kcxSampleTexture;
        desc.dz = 1;
        desc.cLevel = kcSampleTextureLevel;
        const std::vector<uint8_t> abMips = SampleTextureMips(i);
        atex.push_back(TexmanWriterTexture("sample_" + std::to_string(i) + ".xtbs", desc, abMips));
        afile.push_back({"bitmaps/" + atex.back().strName, WriteTexmanTextureBundle(desc, abMips)});
    }
    STexmanMeshDesc mesh;
    mesh.strName.AssignSz("sample_mesh.smbs");
    mesh.ibBase = 4096;
    mesh.cbData = kcbSampleMesh;
    mesh.cStep = 3;
    mesh.astep[0] = {200, 0};
    mesh.astep[1] = {100, 70000};
    mesh.astep[2] = {0, int32_t(kcbSampleMesh)};
    STexmanLod lod;
    lod.key = 0x1000;
    lod.cBuffer = 1;
    lod.aibBuffer[0] = 64;
    mesh.alod.push_back(lod);
    std::vector<uint8_t> abMesh(kcbSampleMesh);
    for (uint32_t ib = 0; ib < kcbSampleMesh; ++ib)
        abMesh[ib] = uint8_t(ib * 7 + 3);
    afile.push_back({"meshes/sample_mesh.smbs", WriteTexmanMeshBundle(mesh, abMesh)});
    afile.insert(afile.begin(), {strPack + ".texmeshman", WriteTexmanManifest(atex, {mesh})});
    return afile;
}

bool FWriteSampleWorld(const std::string &strFolder, std::string *pstrError)
{
    std::vector<SArchiveSource> asrc;
    std::vector<std::pair<uint64_t, uint16_t>> aordinal;
    for (int i = 0; i < int(std::size(g_asamplepack)); ++i) {
        const SSamplePack &sample = g_asamplepack[i];
        const std::string strSet = std::string(sample.pszName) + "/set";
        // Only the spawning pack has a spawn-set record of its own.
        const SXppsPack pack = DataPack(sample.kind, i == kiSamplePackSpawning ? strSet : std::string(),
                                        kcidDefinition, i == kiSamplePackSpawning ? kpszCode : "");
        std::string bytes;
        if (!FXppsWrite(pack, &bytes, pstrError))
            return false;
        asrc.push_back({std::string(sample.pszName) + ".xpps", bytes});
        aordinal.push_back({uint64_t(HashName(sample.pszName)), uint16_t(i + 1)});
    }
    std::vector<uint64_t> ahash;
    for (const auto &entry : aordinal)
        ahash.push_back(entry.first);
    const uint8_t abContentId[16] = {0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a,
                                     0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a};
    const std::string manifest = XppsManifest(ahash, abContentId, 0);
    asrc.push_back({"world.packman", manifest});
    for (const auto &[strName, ab] : SampleStreamedFiles())
        asrc.push_back({strName, std::string(ab.begin(), ab.end())});

    std::string archive, wrapped;
    if (!FBuildArchive(asrc, SArchiveWriteOptions{}, &archive) ||
        !FDsarWrap(archive, kfmtDsarLz4, kcbDsarChunk, &wrapped)) {
        *pstrError = "the archive could not be built";
        return false;
    }
    const std::string path = strFolder + "/gapack_world.tbarc";
    std::ofstream out(path, std::ios::binary);
    out.write(wrapped.data(), std::streamsize(wrapped.size()));
    if (!out) {
        *pstrError = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

} // namespace sampleworld
