#include "ne/file/texmeshformat.h"

#include "ne/core/strary.h"
#include "ne/core/stream.h"

#include <cstring>

namespace {

constexpr uint8_t kTexmanTargetAny = 0;
constexpr uint8_t kTexmanTargetPc = 29;
// The smallest stored sizes, to refuse counts the bytes left cannot hold.
constexpr uint64_t kcbTextureRecordMin = 4 + 16 + 24 + 4 + 8 + 8;
constexpr uint64_t kcbMeshDescMin = 4 + 4 + 16 + 4 + 4 + 4 + 4 + 4 + 4;
constexpr uint64_t kcbLodMin = 8 + 4 + 2 + 1;
constexpr uint64_t kcbStep = 5;

// Bytes handed out so far, less those not read yet.
uint64_t IbRead(const CInStream &stream)
{
    return stream.m_cbDelivered - stream.m_cbAvail;
}

uint64_t CbLeft(CInStream &stream)
{
    const uint64_t cb = stream.Size();
    const uint64_t ib = IbRead(stream);
    return ib < cb ? cb - ib : 0;
}

// From the LOD count on: shared by the manifest and the bundle forms.
bool FReadMeshLodsAndSteps(CInStream &stream, STexmanMeshDesc *pdesc)
{
    // File offsets are 32-bit: the data must end inside that range.
    if (uint64_t(pdesc->ibBase) + pdesc->cbData > 0xffffffffull)
        return false;
    (void)stream.FReadTag(0);
    const uint32_t cLod = stream.ReadU32();
    if (stream.FError() || uint64_t(cLod) > CbLeft(stream) / kcbLodMin)
        return false;
    pdesc->alod.assign(cLod, STexmanLod());
    for (STexmanLod &lod : pdesc->alod) {
        lod.key = stream.ReadU64();
        lod.ibBlock = stream.ReadU32();
        lod.ab[0] = stream.ReadU8();
        lod.ab[1] = stream.ReadU8();
        lod.cBuffer = stream.ReadU8();
        if (lod.cBuffer > kcTexmanLodBufferMax || lod.ibBlock > pdesc->cbData)
            return false;
        for (int i = 0; i < lod.cBuffer; ++i) {
            lod.aibBuffer[i] = stream.ReadI32();
            if (lod.aibBuffer[i] >= 0 && uint32_t(lod.aibBuffer[i]) > pdesc->cbData)
                return false;
        }
        for (int i = lod.cBuffer; i < kcTexmanLodBufferMax; ++i)
            lod.aibBuffer[i] = -1;
        if (stream.FError())
            return false;
    }
    (void)stream.FReadTag(0);
    const uint32_t cStep = stream.ReadU32();
    if (stream.FError() || cStep > uint32_t(kcTexmanMeshStepMax) || cStep * kcbStep > CbLeft(stream))
        return false;
    pdesc->cStep = int(cStep);
    int32_t ibEndPrev = -1;
    for (uint32_t i = 0; i < cStep; ++i) {
        pdesc->astep[i].threshold = stream.ReadU8();
        pdesc->astep[i].ibEnd = stream.ReadI32();
        if (pdesc->astep[i].ibEnd <= ibEndPrev || uint32_t(pdesc->astep[i].ibEnd) > pdesc->cbData)
            return false;
        ibEndPrev = pdesc->astep[i].ibEnd;
    }
    return !stream.FError();
}

} // namespace

bool FReadTexmanHeader(CInStream &stream, uint32_t magic, STexmanHeader *phdr)
{
    uint8_t ab[kcbTexmanHeader];
    if (stream.Read(kcbTexmanHeader, ab) != uint64_t(kcbTexmanHeader))
        return false;
    std::memcpy(&phdr->magic, ab, 4);
    phdr->version = ab[4];
    phdr->target = ab[5];
    phdr->variant = ab[6];
    std::memcpy(phdr->abId, ab + 8, 16);
    std::memcpy(&phdr->ibData, ab + 24, 4);
    return phdr->magic == magic && phdr->version == 1 &&
           (phdr->target == kTexmanTargetAny || phdr->target == kTexmanTargetPc) && phdr->variant <= 1;
}

bool FReadTexmanTextureDesc(CInStream &stream, STexmanTextureDesc *pdesc)
{
    pdesc->key = stream.ReadU64();
    pdesc->type = stream.ReadU8();
    pdesc->format = stream.ReadU8();
    pdesc->kind = stream.ReadU8();
    pdesc->grfConfig = stream.ReadU8();
    pdesc->dx = stream.ReadU16();
    pdesc->dy = stream.ReadU16();
    pdesc->dz = stream.ReadU16();
    pdesc->cLevel = stream.ReadU8();
    pdesc->grf = stream.ReadU8();
    if (pdesc->grf & 1) {
        for (auto &afl : pdesc->aafl)
            stream.ReadPoint(afl);
    }
    (void)stream.FReadTag(0);
    return !stream.FError() && pdesc->type <= kTexmanTypeMax && pdesc->format <= kTexmanFormatMax &&
           pdesc->cLevel <= kcTexmanLevelMax;
}

bool FReadTexmanManifestTexture(CInStream &stream, STexmanManifestTexture *ptex)
{
    ptex->strName = stream.ReadString();
    uint8_t abId[16];
    stream.Read16(abId);
    if (!FReadTexmanTextureDesc(stream, &ptex->desc) || !FTexmanNameSafe(ptex->strName.Psz()))
        return false;
    ptex->ibData = uint32_t(stream.ReadU64());
    ptex->ibTail = stream.ReadU64();
    return !stream.FError();
}

bool FReadTexmanMeshDesc(CInStream &stream, STexmanMeshDesc *pdesc)
{
    (void)stream.FReadTag(0);
    pdesc->strName = stream.ReadString();
    stream.Read16(pdesc->abId);
    pdesc->ibBase = stream.ReadU32();
    pdesc->cbData = stream.ReadU32();
    if (stream.FError() || !FTexmanNameSafe(pdesc->strName.Psz()))
        return false;
    return FReadMeshLodsAndSteps(stream, pdesc);
}

bool FReadTexmanMeshBundleDesc(CInStream &stream, STexmanMeshDesc *pdesc)
{
    pdesc->cbData = stream.ReadU32();
    if (stream.FError())
        return false;
    return FReadMeshLodsAndSteps(stream, pdesc);
}

bool FReadTexmanManifestHead(CInStream &stream, int32_t *pcTex, int32_t *pcMesh)
{
    STexmanHeader hdr;
    if (!FReadTexmanHeader(stream, kmagicTexmanManifest, &hdr))
        return false;
    CStrAry arystr;
    stream.ReadStringList(&arystr);
    const int32_t cTex = stream.ReadI32();
    const int32_t cMesh = stream.ReadI32();
    if (stream.FError() || cTex < 0 || cMesh < 0 || uint64_t(cTex) > CbLeft(stream) / kcbTextureRecordMin ||
        uint64_t(cMesh) > CbLeft(stream) / kcbMeshDescMin)
        return false;
    *pcTex = cTex;
    *pcMesh = cMesh;
    return true;
}

bool FReadTexmanManifest(const uint8_t *pb, uint64_t cb, STexmanManifest *pman)
{
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(cb, pb, false, 0);
    int32_t cTex = 0;
    int32_t cMesh = 0;
    if (!FReadTexmanManifestHead(stream, &cTex, &cMesh))
        return false;
    pman->atex.assign(size_t(cTex), STexmanManifestTexture());
    for (STexmanManifestTexture &tex : pman->atex) {
        if (!FReadTexmanManifestTexture(stream, &tex))
            return false;
    }
    if (!stream.FReadTag(0) || stream.FError())
        return false;
    pman->amesh.assign(size_t(cMesh), STexmanMeshDesc());
    for (STexmanMeshDesc &mesh : pman->amesh) {
        if (!FReadTexmanMeshDesc(stream, &mesh))
            return false;
    }
    if (!stream.FReadTag(0) || stream.FError())
        return false;
    pman->ibTailEnd = stream.ReadU32();
    if (stream.FError())
        return false;
    // Tails follow one another from here to the tail end, which leaves room
    // for the closing guard.
    uint64_t ibPrev = IbRead(stream);
    if (pman->ibTailEnd < ibPrev || uint64_t(pman->ibTailEnd) + 4 > cb)
        return false;
    for (size_t i = 0; i < pman->atex.size(); ++i) {
        STexmanManifestTexture &tex = pman->atex[i];
        const uint64_t ibNext = i + 1 < pman->atex.size() ? pman->atex[i + 1].ibTail : pman->ibTailEnd;
        if (tex.ibTail != ibPrev || ibNext < tex.ibTail || ibNext > pman->ibTailEnd)
            return false;
        tex.cbTail = ibNext - tex.ibTail;
        ibPrev = ibNext;
    }
    return true;
}

bool FTexmanNameSafe(const char *pszName)
{
    if (!pszName)
        return false;
    const size_t cch = std::strlen(pszName);
    if (cch == 0 || cch > size_t(kcchTexmanNameMax))
        return false;
    if (pszName[0] == '/' || pszName[0] == '\\' || std::strchr(pszName, ':'))
        return false;
    // ".." as a whole component, between separators or at either end.
    for (const char *pch = std::strstr(pszName, ".."); pch; pch = std::strstr(pch + 1, "..")) {
        const bool fStart = pch == pszName || pch[-1] == '/' || pch[-1] == '\\';
        const bool fEnd = pch[2] == 0 || pch[2] == '/' || pch[2] == '\\';
        if (fStart && fEnd)
            return false;
    }
    return true;
}
