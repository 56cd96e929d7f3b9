#include "ne/object/so.h"
#include "ne/phys/breakfragment.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaktable.h"
#include "ne/script/basic.h"

#include <algorithm>
#include <vector>

// Split groups: pieces spawned as fragments and held together by links. A hit breaks the piece's
// links; the pieces then regroup into clusters of linked pieces, and a cluster that holds no
// anchored piece comes loose with the motion it had.

namespace {

constexpr uint32_t kgrfAttachInPlace = kfAttachKeepPos | kfAttachKeepRot;

// The motion a free piece had before the split; clusters that regroup share it.
struct SSplitMotion
{
    SVec4 m_vel;
    SVec4 m_angvel;
    SVec4 m_posCenter;
    uint8_t m_fAnchored;
};

CSo *PPiece(const SBreakGroupEntry &entry, int32_t iPiece)
{
    return static_cast<CSo *>(entry.m_apPiece[size_t(iPiece)]);
}

int32_t IPieceOf(const SBreakGroupEntry &entry, const CLo *plo)
{
    for (size_t i = 0; i < entry.m_apPiece.size(); ++i) {
        if (plo && entry.m_apPiece[i] == plo)
            return int32_t(i);
    }
    return -1;
}

void SetCollisionLevelOf(CLo *plo, int32_t level)
{
    if (plo && FIsSo(plo))
        static_cast<CSo *>(plo)->m_physSet.SetCollisionLevel(level);
}

// Demolishes a part of pso with a context pushed on it for the time of the break.
void DemolishUnder(CSo *pso, int32_t iPart, uint8_t fSilent, CXo *pxoFrame, const SBreakFrameXform *pxfFrame)
{
    if (!pso || iPart < 0)
        return;
    SBreakContext ctx;
    pso->PushBreakContext(&ctx, fSilent, pxoFrame, pxfFrame);
    pso->DemolishBreakPart(iPart, nullptr, 0);
    SBreakContext::Pop(&ctx);
}

} // namespace

void CSo::RunSplitGraph(int32_t iPart, int32_t iGroup, int32_t iPieceHit)
{
    if (!m_pBreakInstance || iGroup < 0 || size_t(iGroup) >= m_pBreakInstance->m_agroup.size())
        return;
    const SBreakGroup &group = m_pBreakInstance->m_pdef->m_agroup[iGroup];
    if (FIsBreakSilent()) {
        SBreakGroupEntry &entry = m_pBreakInstance->m_agroup[size_t(iGroup)];
        if (entry.m_fSplit)
            return;
        entry.m_fSplit = 1;
        auto Lock = [this](int32_t i) {
            if (SBreakPartEntry *ppart = m_pBreakInstance->PEntry(i))
                ppart->m_fLocked = 1;
        };
        Lock(group.m_iPartFirstSplit);
        for (int32_t i = 0; i < group.m_cpiece; ++i) {
            for (int32_t j = 0; j < group.m_apiece[i].m_ciPartSpawn; ++j)
                Lock(group.m_apiece[i].m_aiPartSpawn[j]);
        }
        return;
    }

    if (!m_pBreakInstance->m_agroup[size_t(iGroup)].m_fSplit) {
        m_pBreakInstance->m_agroup[size_t(iGroup)].m_fSplit = 1;
        if (group.m_iPartFirstSplit >= 0)
            DemolishBreakPart(group.m_iPartFirstSplit, nullptr, 0);
        const SVec4 posOrigin = BreakPivotWorld(iPart);
        for (int32_t i = 0; i < group.m_cpiece; ++i) {
            // The breaks below may take the breakable away.
            if (!m_pBreakInstance)
                return;
            SBreakGroupEntry &entry = m_pBreakInstance->m_agroup[size_t(iGroup)];
            if (entry.m_apPiece[size_t(i)])
                continue;
            const SBreakPiece &piece = group.m_apiece[i];
            CSo *psoPiece = PSpawnBreakFragment(piece.m_pspec, posOrigin, 1.0f, 0.0f);
            if (!psoPiece)
                continue;
            TakeObjectRef(&entry.m_apPiece[size_t(i)], psoPiece);
            if (FClassIdIsA(psoPiece->ClassId(), kcidBreakableFragment)) {
                auto *pfrag = static_cast<CBreakableFragment *>(psoPiece);
                DropObjectRef(&pfrag->m_pBreakable);
                TakeObjectRef(&pfrag->m_pBreakable, this);
                pfrag->m_iGroup = iGroup;
                pfrag->m_iPiece = i;
                pfrag->m_nPieceExtra = piece.m_nExtra;
            }
            if (i != 0) {
                psoPiece->m_physSet.SetCollisionLevel(0);
                if (CSo *psoFirst = PPiece(entry, 0))
                    psoPiece->ReparentInPlace(psoFirst, kgrfAttachInPlace);
            }
            for (int32_t j = 0; j < piece.m_ciPartSpawn && m_pBreakInstance; ++j)
                DemolishBreakPart(piece.m_aiPartSpawn[j], nullptr, 0);
        }
    }
    SplitBreakGroup(iGroup, iPieceHit);
}

void CSo::SplitBreakGroup(int32_t iGroup, int32_t iPieceHit)
{
    if (!m_pBreakInstance || iGroup < 0 || size_t(iGroup) >= m_pBreakInstance->m_agroup.size())
        return;
    const SBreakGroup &group = m_pBreakInstance->m_pdef->m_agroup[iGroup];
    if (iPieceHit < 0 || iPieceHit >= group.m_cpiece)
        return;
    // The entry is looked up again after every break: a break may take the breakable away.
    auto PEntry = [this, iGroup]() {
        return m_pBreakInstance ? &m_pBreakInstance->m_agroup[size_t(iGroup)] : nullptr;
    };
    const SBreakPiece &pieceHit = group.m_apiece[iPieceHit];
    const SBreakFrameXform *pxfHit = &pieceHit.m_pspec->m_xf;
    const uint8_t fSilent = FIsBreakSilent() ? 1 : 0;

    // A piece that has no object (never spawned, or culled) breaks nothing when hit.
    if (CSo *psoHit = PPiece(*PEntry(), iPieceHit)) {
        if (pieceHit.m_iPartHit != -1)
            DemolishUnder(psoHit, int32_t(pieceHit.m_iPartHit), fSilent, nullptr, nullptr);
        if (!PEntry())
            return;
        DemolishUnder(this, pieceHit.m_iPartHitBreakable, 0, PPiece(*PEntry(), iPieceHit), pxfHit);
        for (int32_t k = 0; k < pieceHit.m_ciLink; ++k) {
            SBreakGroupEntry *pentry = PEntry();
            if (!pentry)
                return;
            const int32_t iLink = pieceHit.m_aiLink[k];
            const SBreakLink &link = group.m_alink[iLink];
            CSo *psoA = PPiece(*pentry, link.m_aw[0]);
            CSo *psoB = PPiece(*pentry, link.m_aw[1]);
            if (!pentry->m_afLinkIntact[size_t(iLink)] || !psoA || !psoB)
                continue;
            SBreakContext ctxA, ctxB;
            psoA->PushBreakContext(&ctxA, fSilent, nullptr, nullptr);
            psoB->PushBreakContext(&ctxB, fSilent, nullptr, nullptr);
            psoA->DemolishBreakPart(link.m_aw[2], nullptr, 0);
            psoB->DemolishBreakPart(link.m_aw[4], nullptr, 0);
            if (m_pBreakInstance)
                DemolishUnder(this, link.m_aw[6], fSilent, PPiece(*PEntry(), iPieceHit), pxfHit);
            if ((pentry = PEntry()) != nullptr)
                pentry->m_afLinkIntact[size_t(iLink)] = 0;
            SBreakContext::Pop(&ctxB);
            SBreakContext::Pop(&ctxA);
        }
    }
    if (!PEntry())
        return;

    const int32_t cpiece = group.m_cpiece;
    const SBreakGroupEntry &entry = *PEntry();
    // Clusters: one pass in link order; a label lowered by a later link is not carried back.
    std::vector<int32_t> aiLabel(static_cast<size_t>(cpiece));
    for (int32_t i = 0; i < cpiece; ++i)
        aiLabel[size_t(i)] = i;
    for (int32_t j = 0; j < group.m_clink; ++j) {
        const int32_t a = group.m_alink[j].m_aw[0], b = group.m_alink[j].m_aw[1];
        if (!entry.m_afLinkIntact[size_t(j)] || !PPiece(entry, a) || !PPiece(entry, b))
            continue;
        const int32_t m = std::min(aiLabel[size_t(a)], aiLabel[size_t(b)]);
        aiLabel[size_t(a)] = aiLabel[size_t(b)] = m;
    }

    // Motion records of the free pieces; pieces name a record by index, so clusters share.
    std::vector<SSplitMotion> amotion;
    std::vector<int32_t> aiMotion(size_t(cpiece), -1);
    for (int32_t i = 0; i < cpiece; ++i) {
        const CSo *pso = PPiece(entry, i);
        if (!pso || pso->PParent())
            continue;
        aiMotion[size_t(i)] = int32_t(amotion.size());
        amotion.push_back({pso->GetVelCenterWorld(), pso->GetAngVelWorld(), pso->GetCenterOfMassWorld(), 0});
    }

    // Regrouping: a cluster's root piece goes free, the others follow their root.
    for (int32_t l = 0; l < cpiece; ++l) {
        CSo *psoM = PPiece(entry, l);
        CSo *psoN = PPiece(entry, aiLabel[size_t(l)]);
        if (!psoM || !psoN)
            continue;
        CLo *ploO = psoM->PParent();
        if (aiLabel[size_t(l)] == l) {
            if (ploO) {
                SetCollisionLevelOf(ploO, 1);
                const int32_t iPieceO = IPieceOf(entry, ploO);
                aiMotion[size_t(l)] = iPieceO >= 0 ? aiMotion[size_t(iPieceO)] : -1;
                psoM->ReparentInPlace(nullptr, kgrfAttachInPlace);
            }
        } else if (psoN != ploO) {
            SetCollisionLevelOf(ploO, 1);
            psoM->ReparentInPlace(psoN, kgrfAttachInPlace);
        }
    }

    // Anchoring: a cluster is anchored when one of its pieces is, and so is the record it uses.
    std::vector<uint8_t> afAnchored(size_t(cpiece), 0);
    for (int32_t j = 0; j < cpiece; ++j) {
        const uint8_t f = PPiece(entry, j) ? group.m_apiece[j].m_fAnchored : 0;
        const int32_t iRoot = aiLabel[size_t(j)];
        afAnchored[size_t(iRoot)] |= f;
        if (aiMotion[size_t(iRoot)] >= 0)
            amotion[size_t(aiMotion[size_t(iRoot)])].m_fAnchored |= f;
    }

    for (int32_t i = 0; i < cpiece; ++i) {
        const SBreakGroupEntry *pentry = PEntry();
        if (!pentry)
            return;
        CSo *psoQ = PPiece(*pentry, i);
        if (!psoQ)
            continue;
        const int32_t iRoot = aiLabel[size_t(i)];
        const bool fAnchored = afAnchored[size_t(iRoot)] != 0;
        const SBreakPiece &piece = group.m_apiece[i];
        // A cluster whose record it shared with an anchored cluster has just come loose.
        const int32_t iMotionRoot = aiMotion[size_t(iRoot)];
        if (piece.m_iPartLooseBreakable >= 0 && !fAnchored && iMotionRoot >= 0 &&
            amotion[size_t(iMotionRoot)].m_fAnchored) {
            DemolishUnder(this, piece.m_iPartLooseBreakable, 0, psoQ, &piece.m_pspec->m_xf);
            if (!PEntry() || PPiece(*PEntry(), i) != psoQ)
                continue;
        }
        const int32_t iMotion = aiMotion[size_t(i)];
        if (iMotion < 0)
            continue;
        const SSplitMotion &motion = amotion[size_t(iMotion)];
        if (fAnchored) {
            psoQ->m_physSet.SetCollisionLevel(0);
            psoQ->SetLinearVelocity(g_vecZero);
            psoQ->SetAngularVelocity(g_vecZero);
        } else {
            if (psoQ->PParent() || psoQ->m_physSet.m_level != 2)
                psoQ->m_physSet.SetCollisionLevel(2);
            const SVec4 posCenter = psoQ->GetCenterOfMassWorld();
            psoQ->SetLinearVelocity(motion.m_vel + Cross(motion.m_angvel, WithW(posCenter - motion.m_posCenter, 0)));
            psoQ->SetAngularVelocity(motion.m_angvel);
        }
    }
}
