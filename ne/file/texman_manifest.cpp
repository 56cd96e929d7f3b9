#include "ne/file/texman_manifest.h"

#include "ne/file/texman.h"
#include "ne/online/hashnames.h"
#include "ne/render/textureview.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kcbTailSlack = 0x1900000; // headroom kept beyond a tail
constexpr uint64_t kcbFinalGuard = 4;

} // namespace

void CTexmanChunkStream::Reset(uint64_t cbFile)
{
    Init(kgrfStreamDefault);
    m_ab.clear();
    m_ab.shrink_to_fit();
    m_cbFile = cbFile;
    m_fStarved = false;
}

void CTexmanChunkStream::Append(const uint8_t *pb, uint64_t cb)
{
    // Keep the unconsumed bytes, then the new ones, in one block.
    const size_t ibCur = m_pbCur ? size_t(m_pbCur - m_ab.data()) : 0;
    m_ab.erase(m_ab.begin(), m_ab.begin() + std::ptrdiff_t(std::min(ibCur, m_ab.size())));
    m_ab.insert(m_ab.end(), pb, pb + cb);
    m_pbCur = m_ab.data();
    m_cbAvail = m_ab.size();
    m_cbDelivered += cb;
}

void CTexmanChunkStream::Refill(uint64_t *pcb, const uint8_t **ppb)
{
    // Everything handed in is already in the current block.
    *pcb = 0;
    *ppb = nullptr;
    if (!FAllGiven())
        m_fStarved = true;
}

void CTexmanChunkStream::Rewind(const SMark &mark)
{
    m_pbCur = mark.pbCur;
    m_cbAvail = mark.cbAvail;
    m_fError = mark.fError;
    m_fStarved = false;
}

void CTexmanManifestParser::Reset(uint64_t cbFile, int64_t stamp)
{
    m_stage = 0;
    m_stamp = stamp;
    m_stream.Reset(cbFile);
    m_cTex = m_cMesh = 0;
    m_atex.clear();
    m_amesh.clear();
    m_iNext = 0;
    m_ibTailEnd = 0;
}

bool CTexmanManifestParser::FStampNewer(CTexman *ptexman, uint64_t hash)
{
    // A name a newer manifest already registered is left to it.
    int64_t &stamp = ptexman->m_mphashstamp[hash];
    if (stamp != 0 && stamp > m_stamp)
        return false;
    stamp = m_stamp;
    return true;
}

void CTexmanManifestParser::RegisterTail(CTexman *ptexman, STexmanManifestTexture &rec, uint64_t cbTail)
{
    const uint64_t hash = RegisterHashName(rec.strName.Psz(), true);
    if (!FStampNewer(ptexman, hash) || !(rec.desc.grfConfig & (1u << (ptexman->m_iConfig & 7)))) {
        m_stream.Skip(cbTail);
        return;
    }
    const uint16_t itex = ptexman->TextureIndex(rec.desc.key);
    if (itex == 0) {
        m_stream.Skip(cbTail);
        return;
    }
    CTexman::STexture *ptex = &ptexman->m_atex[itex];
    if (ptex->grf & CTexman::s_fReading) {
        ptex->grf |= CTexman::s_fReloaded;
        m_stream.Skip(cbTail);
        return;
    }
    ptexman->RegisterTexture(hash, rec.desc, rec.ibData, int64_t(cbTail));
    ptex = &ptexman->m_atex[itex];
    if (cbTail == 0 || ptex->CbSkip(ptex->skipTail) == 0) {
        ptexman->ResetToDefault(itex);
        m_stream.Skip(cbTail);
        return;
    }
    const uint32_t cbHeld = ptex->CbSkip(ptex->skipTail);
    ptexman->LinkResident(itex);
    ptexman->m_cbResident += cbHeld;
    ptexman->m_cbResident -= std::min<uint64_t>(ptexman->m_cbResident, ptex->cbResident);
    ptex->cbResident = cbHeld;
    ptexman->m_cbHeadroom -= std::min<uint64_t>(ptexman->m_cbHeadroom, cbHeld);
    ptexman->RecreateTexture(itex, ptex->skipTail);
    CTextureView &view = ptexman->m_aview[itex];
    CGpuTexture *pgpu = view.PTexture();
    if (pgpu && FAllocGpuTextureCpuData(&view)) {
        // The tail is the texture's levels from the tail skip on, packed as the view lays them out.
        m_stream.Read(std::min<uint64_t>(cbHeld, pgpu->m_cbCpu), pgpu->m_pbCpu);
        UpdateGpuTexture(&view);
    }
    // Bytes of the record the layout does not use.
    const uint64_t ibConsumed = m_stream.Tell() - rec.ibTail;
    if (ibConsumed < cbTail)
        m_stream.Skip(cbTail - ibConsumed);
}

int CTexmanManifestParser::Step(CTexman *ptexman)
{
    // Each record is parsed only once all of it is buffered: a read that
    // runs short of the file handed in so far is undone and waits.
    auto tryRead = [this](auto fnRead) {
        const CTexmanChunkStream::SMark mark = m_stream.Mark();
        const bool fOk = fnRead();
        if (m_stream.m_fStarved) {
            m_stream.Rewind(mark);
            return kresultMore;
        }
        return fOk && !m_stream.FError() ? kresultDone : kresultFailed;
    };
    int result = kresultDone;
    while (m_stage < 4) {
        switch (m_stage) {
        case 0:
            result = tryRead([this] { return FReadTexmanManifestHead(m_stream, &m_cTex, &m_cMesh); });
            if (result != kresultDone)
                return result;
            m_atex.assign(size_t(m_cTex), STexmanManifestTexture());
            m_amesh.assign(size_t(m_cMesh), STexmanMeshDesc());
            m_iNext = 0;
            m_stage = 1;
            break;
        case 1:
            while (m_iNext < m_atex.size()) {
                result = tryRead([this] { return FReadTexmanManifestTexture(m_stream, &m_atex[m_iNext]); });
                if (result != kresultDone)
                    return result;
                ++m_iNext;
            }
            result = tryRead([this] { return m_stream.FReadTag(0); });
            if (result != kresultDone)
                return result;
            m_iNext = 0;
            m_stage = 2;
            break;
        case 2:
            while (m_iNext < m_amesh.size()) {
                result = tryRead([this] { return FReadTexmanMeshDesc(m_stream, &m_amesh[m_iNext]); });
                if (result != kresultDone)
                    return result;
                ++m_iNext;
            }
            result = tryRead([this] {
                const bool fGuard = m_stream.FReadTag(0);
                m_ibTailEnd = m_stream.ReadU32();
                return fGuard;
            });
            if (result != kresultDone)
                return result;
            ptexman->FinishJobs();
            for (const STexmanMeshDesc &desc : m_amesh) {
                const uint64_t hash = RegisterHashName(desc.strName.Psz(), true);
                if (!FStampNewer(ptexman, hash))
                    continue;
                const uint16_t imesh = ptexman->MeshIndex(hash, desc.strName.Psz());
                if (imesh == 0 || (ptexman->m_amesh[imesh].grf & CTexman::s_fReading))
                    continue;
                ptexman->RegisterMesh(imesh, desc);
            }
            {
                // Tails run in record order from here to the tail end, which leaves the final guard.
                uint64_t ibPrev = m_stream.Tell();
                if (m_ibTailEnd < ibPrev || uint64_t(m_ibTailEnd) + kcbFinalGuard > m_stream.m_cbFile)
                    return kresultFailed;
                for (size_t i = 0; i < m_atex.size(); ++i) {
                    const uint64_t ibNext = i + 1 < m_atex.size() ? m_atex[i + 1].ibTail : m_ibTailEnd;
                    if (m_atex[i].ibTail != ibPrev || ibNext < m_atex[i].ibTail || ibNext > m_ibTailEnd)
                        return kresultFailed;
                    m_atex[i].cbTail = ibNext - m_atex[i].ibTail;
                    ibPrev = ibNext;
                }
            }
            m_iNext = 0;
            m_stage = 3;
            break;
        case 3:
            while (m_iNext < m_atex.size()) {
                STexmanManifestTexture &rec = m_atex[m_iNext];
                const uint64_t cbTail = rec.cbTail;
                if (ptexman->m_cbHeadroom < cbTail + kcbTailSlack) {
                    ptexman->m_cbRequested += m_stream.m_cbFile - rec.ibTail - kcbFinalGuard;
                    return kresultMore;
                }
                if (m_stream.CbBuffered() < cbTail && !m_stream.FAllGiven())
                    return kresultMore;
                ptexman->FinishJobs();
                RegisterTail(ptexman, rec, cbTail);
                ++m_iNext;
            }
            result = tryRead([this] {
                (void)m_stream.FReadTag(0);
                return true;
            });
            if (result != kresultDone)
                return result;
            m_stage = 4;
            break;
        default:
            return kresultFailed;
        }
    }
    return kresultDone;
}
