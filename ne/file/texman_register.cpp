#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/hashname.h"
#include "ne/core/stream.h"
#include "ne/core/strary.h"
#include "ne/environ/grassparametersdata.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/file/texman.h"
#include "ne/file/texmeshformat.h"
#include "ne/file/vmregionheap.h"
#include "ne/math/shlighting.h"
#include "ne/online/hashnames.h"
#include "ne/world/proxyfiledata.h"
#include "ne/render/meshpart.h"
#include "ne/render/shader.h"
#include "ne/render/texturedesc.h"
#include "ne/render/textureview.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kcbTexmanLevelsMax = CTexman::s_cbStagingRing; // a level chain must fit the ring
constexpr size_t kcchMeshShortNameMax = 127;
constexpr uint32_t kcbTexmanBundleTextureHead = 1024;

uint32_t RoundPage(uint64_t cb)
{
    return uint32_t((cb + CTexman::s_cbPage - 1) & ~uint64_t(CTexman::s_cbPage - 1));
}

// The packed layout of a texture at its first level: level count and offsets
// (64-bit: sizes come from outside data). False for a description the front
// end cannot lay out.
bool FLayout(const CTexman::STexture &tex, uint64_t aib[kcTextureViewMipOffsets], uint32_t *pcLevel)
{
    CTextureView view;
    if (!FDescribeTextureView(tex, 0, &view))
        return false;
    *pcLevel = view.ComputeMipOffsets64(aib);
    return true;
}

} // namespace

bool FDescribeTextureView(const CTexman::STexture &tex, uint8_t skip, CTextureView *pview)
{
    STextureHeader header;
    header.kind = int8_t(tex.type);
    header.format = int8_t(tex.format);
    header.cMip = uint8_t(tex.cLevel > skip ? tex.cLevel - skip : 0);
    header.cx = uint16_t(std::max(1, tex.dx >> skip));
    header.cy = uint16_t(std::max(1, tex.dy >> skip));
    // Only a volume's depth halves with each level.
    header.depth = tex.type == 2 ? uint16_t(std::max(1, tex.dz >> skip)) : tex.dz;
    return TextureDescFromHeader(header, pview);
}

uint8_t TexmanSizeClass(uint32_t dx, uint32_t dy)
{
    const uint32_t s = std::max(dx, dy);
    uint8_t c = 0;
    while (c < 31 && (1u << c) < s)
        ++c;
    return c;
}

uint8_t TexmanDefaultTailSkip(uint8_t sizeClass, uint32_t cLevel, uint8_t grf)
{
    if (grf & 2)
        return uint8_t(cLevel);
    // The level whose larger side is 64, or the smallest stored one when the chain ends above.
    return uint8_t(std::max(int(sizeClass) - std::max(int(sizeClass) - int(cLevel) + 1, 6), 0));
}

uint16_t CTexman::TextureIndex(uint64_t key)
{
    auto it = m_mpkeyitex.find(key);
    if (it != m_mpkeyitex.end())
        return it->second;
    if (m_atex.size() >= 65536) {
        qv::LogChannel("QvStorage", "Texture table full: texture %016llx refused\n", (unsigned long long)key);
        return 0;
    }
    const uint16_t itex = uint16_t(m_atex.size());
    m_mpkeyitex[key] = itex;
    STexture &tex = m_atex.emplace_back();
    tex.type = tex.format = tex.kind = 255;
    tex.key = key;
    m_aview.push_back(DefaultTextureView(0));
    m_astate.emplace_back();
    return itex;
}

CTexman::STexture *CTexman::RegisterTexture(uint64_t hashName, const STexmanTextureDesc &desc, uint32_t ibData,
                                            int64_t cbTail)
{
    if (!(desc.grfConfig & (1u << (m_iConfig & 7))))
        return nullptr;
    const uint16_t itex = TextureIndex(desc.key);
    if (itex == 0)
        return nullptr;
    STexture &tex = m_atex[itex];
    tex.keyDesc = desc.key;
    tex.type = desc.type;
    tex.format = desc.format;
    tex.kind = desc.kind;
    tex.cLevel = desc.cLevel;
    tex.dx = desc.dx;
    tex.dy = desc.dy;
    tex.dz = desc.dz;
    tex.key = desc.key;
    tex.hashName = hashName;

    uint64_t aib[kcTextureViewMipOffsets] = {};
    uint32_t cLevel = 0;
    if (!FLayout(tex, aib, &cLevel)) {
        // Nothing can be streamed of a chain the front end cannot lay out: no levels.
        cLevel = 0;
        tex.cLevel = 0;
    }
    uint64_t ib = ibData;
    if (aib[cLevel] > kcbTexmanLevelsMax) {
        // Drop top levels until the rest fits the staging ring.
        uint32_t cDrop = 1;
        while (cDrop < cLevel && aib[cLevel] - aib[cDrop] > kcbTexmanLevelsMax)
            ++cDrop;
        ib += aib[cDrop];
        tex.dx = uint16_t(std::max(1, tex.dx >> cDrop));
        tex.dy = uint16_t(std::max(1, tex.dy >> cDrop));
        tex.dz = uint16_t(std::max(1, tex.dz >> cDrop));
        tex.cLevel = uint8_t(tex.cLevel - cDrop);
        if (!FLayout(tex, aib, &cLevel))
            cLevel = 0;
    }
    const uint8_t sizeClass = TexmanSizeClass(tex.dx, tex.dy);

    uint32_t skipTail = cLevel;
    if (cbTail >= 0) {
        for (uint32_t s = 0; s < cLevel; ++s) {
            if (aib[cLevel] - aib[s] <= uint64_t(cbTail)) {
                skipTail = s;
                break;
            }
        }
    } else {
        skipTail = TexmanDefaultTailSkip(sizeClass, cLevel, desc.grf);
    }
    tex.skipTail = uint8_t(skipTail);
    STextureState &state = m_astate[itex];
    state.sizeClass = sizeClass;
    state.desiredSize = 0;
    state.skipCur = skipTail < cLevel ? s_skipNone : uint8_t(skipTail);
    state.skipTail = uint8_t(skipTail);
    for (uint32_t s = 0; s <= skipTail; ++s)
        tex.aib[s] = uint32_t(ib + aib[s]);
    tex.aib[skipTail + 1] = uint32_t(ib + aib[cLevel]);

    if (desc.grf & 1) {
        if (tex.iParams < 0) {
            tex.iParams = int16_t(m_aparams.size());
            m_aparams.emplace_back();
        }
        STextureParams &params = m_aparams[size_t(tex.iParams)];
        float afl[27];
        for (int k = 0; k < 9; ++k) {
            for (int c = 0; c < 3; ++c) {
                afl[3 * k + c] = desc.aafl[k][c];
                params.aaflPoint[k][c] = desc.aafl[k][c];
            }
        }
        SVec4 avecPacked[7];
        SVec4 avecLum[3];
        PackSh9Rgb(afl, 0.0f, avecPacked);
        LuminanceOfColorRows(avecPacked, avecLum);
        for (int i = 0; i < 9; ++i)
            params.aflDerived[i] = (&avecLum[0].x)[i];
        if (params.aflDerived[3] == 0.0f)
            params.aflDerived[3] = 1e-10f;
    }
    return &tex;
}

uint16_t CTexman::MeshIndex(uint64_t hashName, const char *pszName)
{
    const char *pszDot = std::strrchr(pszName, '.');
    const size_t cch = pszDot ? size_t(pszDot - pszName) : std::strlen(pszName);
    if (cch > kcchMeshShortNameMax) {
        qv::LogChannel("QvStorage", "Mesh name too long: %s\n", pszName);
        return 0;
    }
    char szShort[kcchMeshShortNameMax + 1];
    std::memcpy(szShort, pszName, cch);
    szShort[cch] = 0;
    const uint64_t hashShort = uint64_t(HashName(szShort));
    auto it = m_mphashimesh.find(hashShort);
    if (it != m_mphashimesh.end())
        return it->second;
    if (m_amesh.size() >= size_t(s_cMeshMax)) {
        qv::LogChannel("QvStorage", "Mesh table full (%d meshes): %s refused\n", s_cMeshMax, pszName);
        return 0;
    }
    const uint16_t imesh = uint16_t(m_amesh.size());
    m_mphashimesh[hashShort] = imesh;
    SMesh &mesh = m_amesh.emplace_back();
    mesh.hashName = hashName;
    mesh.hashShort = hashShort;
    m_ameshstate.emplace_back();
    m_alevelPublished.push_back(0);
    return imesh;
}

void CTexman::DropMeshTo(uint16_t imesh, uint32_t cbKeep)
{
    SMesh &mesh = m_amesh[imesh];
    if (mesh.cbResident <= cbKeep)
        return;
    const uint32_t cbDrop = mesh.cbResident - cbKeep;
    m_aDecommit.push_back({cbDrop, imesh, mesh.pbBase + cbKeep});
    ++mesh.cDecommitPending;
    const size_t cPageKeep = cbKeep / s_cbPage;
    while (mesh.aipage.size() > cPageKeep) {
        m_aipageReturn.push_back(mesh.aipage.back());
        mesh.aipage.pop_back();
    }
    m_cbMeshFree += cbDrop;
    mesh.cbResident = cbKeep;
}

void CTexman::RegisterMesh(uint16_t imesh, const STexmanMeshDesc &desc)
{
    if (imesh == 0 || imesh >= m_amesh.size())
        return;
    SMesh &mesh = m_amesh[imesh];
    SMeshState &state = m_ameshstate[imesh];
    mesh.alod = desc.alod;
    mesh.cStep = uint8_t(desc.cStep);

    // Steps whose prefixes round to the same page count collapse into the last of them.
    std::fill(std::begin(mesh.aibStepEnd), std::end(mesh.aibStepEnd), 0);
    std::fill(std::begin(mesh.aThreshold), std::end(mesh.aThreshold), 0);
    const uint32_t ibEnd = desc.ibBase + desc.cbData;
    mesh.ibDataEnd = ibEnd;
    int iSlot = 0;
    if (desc.cStep > 0) {
        mesh.aibStepEnd[0] = desc.ibBase + uint32_t(desc.astep[0].ibEnd);
        mesh.aThreshold[0] = desc.astep[0].threshold;
        uint32_t cbPrev = 0;
        for (int i = 1; i < desc.cStep; ++i) {
            const uint32_t ibStep = desc.ibBase + uint32_t(desc.astep[i].ibEnd);
            const uint32_t cb = RoundPage(ibStep - mesh.aibStepEnd[0]);
            if (cb > cbPrev && iSlot < 7) {
                ++iSlot;
                cbPrev = cb;
            }
            mesh.aibStepEnd[iSlot] = ibStep;
            mesh.aThreshold[iSlot] = desc.astep[i].threshold;
        }
        if (RoundPage(mesh.aibStepEnd[iSlot] - mesh.aibStepEnd[0]) < RoundPage(desc.cbData) && iSlot < 7)
            ++iSlot;
    } else {
        mesh.aibStepEnd[0] = desc.ibBase;
        iSlot = 1;
    }
    for (int i = std::max(iSlot, 1); i < 8; ++i) {
        mesh.aibStepEnd[i] = ibEnd;
        mesh.aThreshold[i] = 0;
    }

    // What the mesh held goes back through the deferred queues.
    DropMeshTo(imesh, 0);
    mesh.aipage.clear();
    state.levelCur = state.thresholdLast = state.thresholdBase = mesh.aThreshold[0];
    m_alevelPublished[imesh] = state.levelCur;
    if (mesh.pbBase)
        m_aRelease.push_back({RoundPage(mesh.cbReserved), mesh.pbBase});
    mesh.cbReserved = desc.cbData;
    mesh.pbBase = nullptr;
    if (m_pheapMesh && desc.cbData > 0)
        mesh.pbBase = static_cast<uint8_t *>(m_pheapMesh->Alloc(RoundPage(desc.cbData), s_cbPage, MEMK_MeshStreaming));
    for (SMeshPart *ppart : mesh.apartUser) {
        SetPartUndrawn(ppart);
        BindMeshPart(ppart, imesh);
    }
}

void CTexman::BindMeshPart(SMeshPart *ppart, uint16_t imesh)
{
    const SMesh &mesh = m_amesh[imesh];
    for (const STexmanLod &lod : mesh.alod) {
        if (lod.key != ppart->keyLod || !mesh.pbBase)
            continue;
        ppart->pbData = mesh.pbBase + lod.ibBlock;
        for (int i = 0; i < lod.cBuffer; ++i)
            ppart->apbBuffer[i] = lod.aibBuffer[i] >= 0 ? mesh.pbBase + lod.aibBuffer[i] : nullptr;
        return;
    }
    CMeshPart::ReleaseViews(ppart->pviews);
    ppart->pbData = nullptr;
    std::fill(std::begin(ppart->apbBuffer), std::end(ppart->apbBuffer), nullptr);
}

void CTexman::RefreshMeshPart(SMeshPart *ppart, const SMesh &mesh, const SMeshState &state)
{
    if (state.levelCur < ppart->threshold && ppart->pbData) {
        ppart->grf &= uint16_t(~s_fPartNotResident);
        ppart->drawWord = (ppart->drawWord & 0xFF000000u) | (uint32_t(ppart->cIndex / 3) & 0xFFFFFFu);
        if (CMeshPart *pviews = ppart->pviews) {
            // A view is made only over resident bytes: the rest of the range is reserved
            // address space that cannot be read, whatever the content's thresholds claim.
            const uint8_t *pbResidentEnd = mesh.pbBase + mesh.cbResident;
            for (int i = 0; i < kcMeshPartBuffer; ++i) {
                SMeshPartSource &src = pviews->m_asrc[i];
                const uint8_t *pb = ppart->apbBuffer[i];
                const uint64_t cb = uint64_t(src.m_cbStride) * src.m_cElement;
                const bool fResident =
                    pb && pb >= mesh.pbBase && pb <= pbResidentEnd && cb <= uint64_t(pbResidentEnd - pb);
                src.m_pv = fResident ? pb : nullptr;
            }
            CMeshPart::RebuildViews(pviews);
        }
    } else {
        SetPartUndrawn(ppart);
    }
}

void CTexman::SetPartUndrawn(SMeshPart *ppart)
{
    ppart->grf |= s_fPartNotResident;
    ppart->drawWord &= 0xFF000000u;
    CMeshPart::ReleaseViews(ppart->pviews);
}

bool CTexman::ReadTextureBundle(uint64_t hashName, CInStream &stream, int32_t cbRead)
{
    STexmanHeader hdr;
    if (!FReadTexmanHeader(stream, kmagicTexmanTexture, &hdr) || hdr.ibData < 0 || hdr.ibData > cbRead)
        return false;
    CStrAry arystr;
    stream.ReadStringList(&arystr);
    if (!stream.FReadTag(0) || stream.FError())
        return false;
    const int32_t cDesc = stream.ReadI32();
    if (stream.FError() || cDesc < 0 || cDesc > int32_t(kcbTexmanBundleTextureHead))
        return false;
    for (int32_t i = 0; i < cDesc; ++i) {
        STexmanTextureDesc desc;
        // A description the tables cannot hold is refused here too: the format indexes a table.
        if (!FReadTexmanTextureDesc(stream, &desc))
            return false;
        const uint16_t itex = TextureIndex(desc.key);
        if (itex == 0)
            continue;
        m_atex[itex].grf &= uint8_t(~s_fReading);
        ResetToDefault(itex);
        RegisterTexture(hashName, desc, uint32_t(hdr.ibData), -1);
    }
    return true;
}

bool CTexman::ReadMeshBundle(uint64_t hashName, CInStream &stream, int32_t cbRead)
{
    STexmanHeader hdr;
    if (!FReadTexmanHeader(stream, kmagicTexmanMesh, &hdr) || hdr.ibData < 0 || hdr.ibData > cbRead)
        return false;
    const char *pszName = PszHashName(hashName);
    if (!pszName)
        return false;
    const uint16_t imesh = MeshIndex(hashName, pszName);
    if (imesh == 0)
        return false;
    m_amesh[imesh].grf &= uint8_t(~s_fReading);
    CStrAry arystr;
    stream.ReadStringList(&arystr);
    STexmanMeshDesc desc;
    desc.strName.AssignSz(pszName);
    std::memcpy(desc.abId, hdr.abId, sizeof(desc.abId));
    desc.ibBase = uint32_t(hdr.ibData);
    if (!FReadTexmanMeshBundleDesc(stream, &desc))
        return false;
    RegisterMesh(imesh, desc);
    return true;
}

bool CTexman::TakeIds(SIdList *plist, int n, uint16_t *aid)
{
    if (n <= 0)
        return true;
    const uint32_t cFree = uint32_t(plist->aid.size());
    if (cFree < uint32_t(n)) {
        // Refill in blocks of 1,024, pushed in descending order so the smallest goes first.
        const uint32_t cNew = (uint32_t(n) - cFree + 1023) / 1024 * 1024;
        const uint32_t idNext = plist->idFirst + plist->cCreated;
        const uint32_t idLimit = std::min<uint32_t>(plist->idLimit, 65535);
        if (idNext > idLimit || cFree + std::min(cNew, idLimit - idNext + 1) < uint32_t(n))
            return false;
        const uint32_t idLast = std::min(idLimit, idNext + cNew - 1);
        for (uint32_t id = idLast + 1; id-- > idNext;)
            plist->aid.push_back(uint16_t(id));
        plist->cCreated += idLast - idNext + 1;
    }
    for (int i = 0; i < n; ++i) {
        aid[i] = plist->aid.back();
        plist->aid.pop_back();
    }
    plist->cFreeLowest = std::min(plist->cFreeLowest, uint32_t(plist->aid.size()));
    return true;
}

uint16_t CTexman::TakeId(SIdList *pidl)
{
    uint16_t id = 0;
    return TakeIds(pidl, 1, &id) ? id : 0;
}

void CTexman::ReturnId(SIdList *pidl, uint16_t id)
{
    if (id != 0)
        pidl->aid.push_back(id);
}

uint16_t CTexman::TakeMaterialSetId(int iPage)
{
    // A page holds 16,383 ids.
    const uint16_t id = TakeId(&m_aidlMatset[iPage & 3]);
    if (id == 0) {
        qv::LogChannel("QvStorage", "Material-set page %d is out of ids\n", iPage & 3);
        return 0;
    }
    const uint16_t idSet = uint16_t(((iPage & 3) << 14) | (id & 0x3FFF));
    if (idSet >= m_amatset.size())
        m_amatset.resize(size_t(idSet) + 1);
    return idSet;
}

void CTexman::ReturnMaterialSetId(uint16_t idSet)
{
    if ((idSet & 0x3FFF) == 0)
        return;
    if (idSet < m_amatset.size())
        m_amatset[idSet] = SMaterialSet();
    ReturnId(&m_aidlMatset[idSet >> 14], uint16_t(idSet & 0x3FFF));
}

uint16_t CTexman::MeshOfShortName(uint64_t hashShort) const
{
    auto it = m_mphashimesh.find(hashShort);
    return it != m_mphashimesh.end() ? it->second : 0;
}

void CTexman::RegisterProxyMeshes(SProxyFileData *pproxy)
{
    FinishJobs();
    std::vector<uint16_t> aimesh(size_t(std::max(pproxy->m_cMesh, 0)));
    for (size_t i = 0; i < aimesh.size(); ++i)
        aimesh[i] = MeshOfShortName(pproxy->m_ahashMesh[i]);
    for (int32_t i = 0; i < pproxy->m_cPart; ++i) {
        SMeshPart &part = pproxy->m_apart[i];
        part.idSlot = TakeId(&m_idlPartSlot);
        if (part.imesh == SMeshPart::s_imeshNone) {
            part.imesh = 0;
            continue;
        }
        // An index past the proxy's mesh table is pack damage: the part draws no streamed mesh.
        part.imesh = part.imesh < aimesh.size() ? aimesh[part.imesh] : 0;
        if (part.keyLod <= 255)
            continue;
        if (part.imesh == 0) {
            // No mesh to bind to, and no user list to leave again at unload (nor a mesh table
            // at all before the manager starts).
            part.pbData = nullptr;
            std::fill(std::begin(part.apbBuffer), std::end(part.apbBuffer), nullptr);
            SetPartUndrawn(&part);
            continue;
        }
        m_amesh[part.imesh].apartUser.push_back(&part);
        BindMeshPart(&part, part.imesh);
        RefreshMeshPart(&part, m_amesh[part.imesh], m_ameshstate[part.imesh]);
    }
}

void CTexman::UnregisterProxyMeshes(SProxyFileData *pproxy)
{
    FinishJobs();
    for (int32_t i = 0; i < pproxy->m_cPart; ++i) {
        SMeshPart &part = pproxy->m_apart[i];
        ReturnId(&m_idlPartSlot, part.idSlot);
        part.idSlot = 0;
        if (part.imesh != 0 && part.imesh < m_amesh.size() && part.keyLod >= 256) {
            std::vector<SMeshPart *> &apart = m_amesh[part.imesh].apartUser;
            auto it = std::find(apart.begin(), apart.end(), &part);
            if (it != apart.end())
                apart.erase(it);
            SetPartUndrawn(&part);
            part.pbData = nullptr;
            std::fill(std::begin(part.apbBuffer), std::end(part.apbBuffer), nullptr);
        }
        part.imesh = SMeshPart::s_imeshNone;
    }
}

void CTexman::ResolveModelParts(STexmanModelData *pmodel)
{
    FinishJobs();
    for (int32_t i = 0; i < pmodel->cMesh; ++i)
        pmodel->aimesh[i] = MeshOfShortName(pmodel->ahashMesh[i]);
    STexmanPartTable *pparts = pmodel->pparts;
    // A resolved table holds ids, no longer slots: resolving it again would misread them.
    if (!pparts || pparts->fResolved)
        return;
    for (int32_t g = 0; g < pparts->cGroup; ++g) {
        STexmanPartGroup &group = pparts->agroup[g];
        for (int lane = 0; lane < 4; ++lane) {
            const uint16_t iShader = group.aidSet[lane];
            const SShader *pshader =
                iShader < pmodel->cShader ? pmodel->apshader[iShader] : nullptr;
            group.aidSet[lane] = pshader ? pshader->m_idSet : 0;
            const uint16_t iMesh = group.aimesh[lane];
            group.aimesh[lane] = iMesh < pmodel->cMesh ? pmodel->aimesh[iMesh] : 0;
        }
    }
    pparts->fResolved = 1;
}

void CTexman::ResolveTerrainNodeParts(STerrainNodeLoaded *pnode)
{
    FinishJobs();
    STexmanPartTable &parts = pnode->m_parts;
    if (!parts.agroup || parts.fResolved)
        return;
    const STerrainData *pterrain = g_terrainres.m_pdataTerrain;
    for (int32_t g = 0; g < parts.cGroup; ++g) {
        STexmanPartGroup &group = parts.agroup[g];
        for (int lane = 0; lane < 4; ++lane) {
            const uint16_t n = group.aidSet[lane];
            uint16_t idSet = 0;
            if (n == STexmanPartTable::s_laneEmpty) {
                idSet = 0;
            } else if (n < kiGrassTypeFirst) {
                if (pterrain && n < pterrain->m_cLayer)
                    idSet = pterrain->m_alayer[n].m_idSet;
            } else if (n < kiGrassTypeFirst + kcGrassType) {
                if (const SGrassParametersData *pgrass = g_apgrassType[n - kiGrassTypeFirst])
                    idSet = pgrass->m_idSet;
            }
            group.aidSet[lane] = idSet;
            group.aimesh[lane] = 0;
        }
    }
    parts.fResolved = 1;
}
