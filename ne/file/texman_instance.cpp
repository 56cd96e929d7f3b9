#include "ne/file/texman.h"
#include "ne/gadget/gadget.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/render/globset.h"
#include "ne/render/shader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kcidUiFirst = 45;
constexpr int32_t kcidUiLast = 78;
constexpr int32_t kcidCharacterFirst = 14;
constexpr int32_t kcidCharacterLast = 17;
constexpr uint8_t kcPinStep = 64; // pins count in the pin byte's upper two bits

const STexmanStreamDesc *PSharedDesc(const CGlobSet *ppose)
{
    if (ppose->m_pmodel && ppose->m_pmodel->pstreamdesc)
        return ppose->m_pmodel->pstreamdesc;
    return ppose->m_pdef ? ppose->m_pdef->m_pstreamdesc : nullptr;
}

void CopyXform(const CSo &so, float aflXform[16])
{
    SXform xform;
    so.GetMatWorld(xform);
    for (int r = 0; r < 4; ++r) {
        aflXform[r * 4 + 0] = xform.row[r].x;
        aflXform[r * 4 + 1] = xform.row[r].y;
        aflXform[r * 4 + 2] = xform.row[r].z;
        aflXform[r * 4 + 3] = xform.row[r].w;
    }
}

} // namespace

void CTexman::AddPoseInstance(CSo *pso)
{
    CGlobSet *ppose = pso ? pso->m_pModelInstance : nullptr;
    if (!ppose)
        return;
    if (!ppose->m_pstreamdesc)
        ppose->m_pstreamdesc = PSharedDesc(ppose);
    if (!ppose->m_pstreamdesc || ppose->m_iQueue >= 0)
        return;
    SInstance inst;
    CopyXform(*pso, inst.aflXform);
    AddInstance(0, &ppose->m_iQueue, inst, ppose);
    UpdateInstance(ppose);
}

void CTexman::RemovePoseInstance(CSo *pso)
{
    if (pso && pso->m_pModelInstance)
        RemoveInstance(&pso->m_pModelInstance->m_iQueue);
}

void CTexman::AddPendingInstance(STexmanPendingRecord *prec)
{
    if (!prec || !prec->pstreamdesc || prec->iInstance >= 0)
        return;
    SInstance inst;
    inst.pdesc = prec->pstreamdesc;
    inst.cls = 2;
    AddInstance(1, &prec->iInstance, inst, prec);
}

void CTexman::RemovePendingInstance(STexmanPendingRecord *prec)
{
    if (prec)
        RemoveInstance(&prec->iInstance);
}

uint8_t CTexman::UpdateInstance(CGlobSet *ppose)
{
    if (!ppose || ppose->m_iQueue < 0 || size_t(ppose->m_iQueue) >= m_ainst.size())
        return 0;
    const uint8_t f = ppose->m_bDisplay;
    uint8_t clsBase = 0;
    bool fFixed = false;
    bool fNoCap = false;
    if (ppose->m_bDisplay2 >= kcPinStep) {
        clsBase = 4;
        fFixed = fNoCap = true;
    } else if (f & (kfDisplayStreamPriorityEff | kfDisplayStreamHoldEff)) {
        clsBase = (f & kfDisplayStreamPriorityEff) ? 5 : 4;
        fFixed = true;
        fNoCap = (f & kfDisplayHighDetail) && m_quality > 2;
    }
    uint8_t clsObject = 1;
    float scale = 1.0f;
    if (const CSo *pso = ppose->m_pso) {
        const int32_t cid = pso->ClassId();
        if (cid >= kcidUiFirst && cid <= kcidUiLast)
            clsObject = ppose->m_clsStreamUi;
        else if ((cid >= kcidCharacterFirst && cid <= kcidCharacterLast) || cid == kcidGadget)
            clsObject = 3;
        scale = pso->m_invTextureImportance;
    }
    SInstance &inst = m_ainst[size_t(ppose->m_iQueue)];
    inst.pdesc = ppose->m_pstreamdesc;
    inst.fRebuild = (f & kfDisplayStreamRebuild) ? 1 : 0;
    const bool fMeshFlag = ppose->m_pmodel && ppose->m_pmodel->grfStreamMesh;
    inst.grf = uint8_t((fFixed ? 1 : 0) | ((ppose->m_bDisplay2 & kfDisplay2FullMeshDetail) ? 2 : 0) |
                       (fMeshFlag ? 4 : 0) | (fNoCap ? 8 : 0));
    inst.scale = scale;
    inst.cls = std::max(clsBase, clsObject);
    return clsObject;
}

void CTexman::SetInstanceTransform(CGlobSet *ppose)
{
    if (!ppose || !ppose->m_pso || ppose->m_iQueue < 0 || size_t(ppose->m_iQueue) >= m_ainst.size())
        return;
    CopyXform(*ppose->m_pso, m_ainst[size_t(ppose->m_iQueue)].aflXform);
}

STexmanStreamDesc *CTexman::PPrivateDesc(CGlobSet *ppose, bool fBounds)
{
    const STexmanStreamDesc *pshared = PSharedDesc(ppose);
    if (!pshared)
        return nullptr;
    FinishJobs();
    auto *pdesc = const_cast<STexmanStreamDesc *>(ppose->m_pstreamdesc);
    if (!pdesc || pdesc == pshared) {
        pdesc = new STexmanStreamDesc(*pshared);
        auto *agroup = new STexmanPartGroup[size_t(std::max(1, pshared->cGroup))]();
        std::copy(pshared->agroup, pshared->agroup + pshared->cGroup, agroup);
        pdesc->agroup = agroup;
        ppose->m_pstreamdesc = pdesc;
    }
    if (fBounds && pdesc->abounds == pshared->abounds) {
        auto *abounds = new STexmanGroupBounds[size_t(std::max(1, pshared->cGroup))]();
        if (pshared->abounds)
            std::copy(pshared->abounds, pshared->abounds + pshared->cGroup, abounds);
        pdesc->abounds = abounds;
    }
    return pdesc;
}

void CTexman::MakeInstanceUnique(CGlobSet *ppose)
{
    if (!ppose || (ppose->m_bDisplay & kfDisplayStreamPrivate) || !PSharedDesc(ppose))
        return;
    ppose->m_bDisplay |= kfDisplayStreamPrivate | kfDisplayStreamRebuild;
    PPrivateDesc(ppose, true);
    UpdateInstance(ppose);
}

uint16_t CTexman::SetInstancePartMaterial(CGlobSet *ppose, int32_t iPart)
{
    if (!ppose || !ppose->m_pmodel || iPart < 0 || iPart >= ppose->m_pmodel->cPart)
        return 0;
    const SShader *pshader = ppose->m_pmodel->apart[iPart].pshader;
    const uint16_t idSet = pshader ? pshader->m_idSet : 0;
    if (ppose->m_bDisplay & kfDisplayStreamPrivate) {
        // The rebuild of the next snapshot picks the material up.
        ppose->m_bDisplay |= kfDisplayStreamRebuild;
        UpdateInstance(ppose);
        return idSet;
    }
    STexmanStreamDesc *pdesc = PPrivateDesc(ppose, false);
    if (!pdesc)
        return 0;
    UpdateInstance(ppose);
    if (iPart / 4 < pdesc->cGroup)
        const_cast<STexmanPartGroup &>(pdesc->agroup[iPart / 4]).aidSet[iPart % 4] = idSet;
    return idSet;
}

void CTexman::ExpandInstanceBounds(CSo *pso)
{
    CGlobSet *ppose = pso ? pso->m_pModelInstance : nullptr;
    const STexmanStreamDesc *pshared = ppose ? PSharedDesc(ppose) : nullptr;
    if (!pshared)
        return;
    STexmanStreamDesc *pdesc = PPrivateDesc(ppose, true);
    bool fAny = false;
    SAabb boxAttach = {};
    for (const SSoAttachment &attach : pso->m_aryattachment) {
        if (attach.grf & kfSoAttachmentExcluded)
            continue;
        if (fAny)
            SAabb::Union(boxAttach, attach.box, boxAttach);
        else
            boxAttach = attach.box;
        fAny = true;
    }
    auto *abounds = const_cast<STexmanGroupBounds *>(pdesc->abounds);
    const int32_t cGroupShared = std::max(0, pshared->cGroup);
    if (!fAny) {
        pdesc->cGroup = 0;
        std::fill(abounds, abounds + std::max(1, cGroupShared), STexmanGroupBounds{});
    } else {
        pdesc->cGroup = cGroupShared;
        const STexmanGroupBounds boundsZero = {};
        for (int32_t g = 0; g < cGroupShared; ++g) {
            const STexmanGroupBounds &from = pshared->abounds ? pshared->abounds[g] : boundsZero;
            STexmanGroupBounds &to = abounds[g];
            for (int k = 0; k < 4; ++k) {
                to.aflMinX[k] = from.aflMinX[k] + boxAttach.min.x;
                to.aflMinY[k] = from.aflMinY[k] + boxAttach.min.y;
                to.aflMinZ[k] = from.aflMinZ[k] + boxAttach.min.z;
                to.aflMaxX[k] = from.aflMaxX[k] + boxAttach.max.x;
                to.aflMaxY[k] = from.aflMaxY[k] + boxAttach.max.y;
                to.aflMaxZ[k] = from.aflMaxZ[k] + boxAttach.max.z;
            }
        }
    }
    UpdateInstance(ppose);
}

void CTexman::DropInstanceCopy(CGlobSet *ppose)
{
    const STexmanStreamDesc *pshared = ppose ? PSharedDesc(ppose) : nullptr;
    if (!ppose || !ppose->m_pstreamdesc || ppose->m_pstreamdesc == pshared)
        return;
    const STexmanStreamDesc *pdesc = ppose->m_pstreamdesc;
    // The jobs of this step may still have copied it: it goes at the next step.
    m_acopyFree.push_back(
        {pdesc, pshared && pdesc->agroup != pshared->agroup, pshared && pdesc->abounds != pshared->abounds});
    ppose->m_pstreamdesc = pshared;
    ppose->m_bDisplay &= uint8_t(~(kfDisplayStreamPrivate | kfDisplayStreamRebuild));
    UpdateInstance(ppose);
}

void CTexman::FreeInstanceCopies()
{
    for (const SCopyFree &copy : m_acopyFree) {
        if (copy.fGroups)
            delete[] copy.pdesc->agroup;
        if (copy.fBounds)
            delete[] copy.pdesc->abounds;
        delete copy.pdesc;
    }
    m_acopyFree.clear();
}

void CTexman::RebuildInstanceParts(int32_t iInst)
{
    SInstance &inst = m_ainst[size_t(iInst)];
    inst.fRebuild = 0;
    const SInstanceRef &ref = m_ainstref[size_t(iInst)];
    if (ref.kind != 0 || !ref.prec)
        return;
    auto *ppose = static_cast<CGlobSet *>(ref.prec);
    ppose->m_bDisplay &= uint8_t(~kfDisplayStreamRebuild);
    const STexmanStreamDesc *pshared = PSharedDesc(ppose);
    auto *pdesc = const_cast<STexmanStreamDesc *>(ppose->m_pstreamdesc);
    if (!pshared || !pdesc || pdesc == pshared || pdesc->agroup == pshared->agroup)
        return;
    auto *agroup = const_cast<STexmanPartGroup *>(pdesc->agroup);
    const bool fBounds = pdesc->abounds && pdesc->abounds != pshared->abounds;
    auto *abounds = const_cast<STexmanGroupBounds *>(pdesc->abounds);
    std::fill(agroup, agroup + pshared->cGroup, STexmanPartGroup{});
    if (fBounds)
        std::fill(abounds, abounds + pshared->cGroup, STexmanGroupBounds{});
    const SGlobSetModel *pmodel = ppose->m_pmodel;
    const int32_t cPart = pmodel ? std::min(pmodel->cPart, pshared->cGroup * 4) : 0;
    int32_t n = 0;
    for (int32_t k = 0; k < cPart; ++k) {
        const SGlobSetPart &part = pmodel->apart[k];
        if (part.grf & kfGlobSetPartHidden)
            continue;
        const STexmanPartGroup &src = pshared->agroup[k / 4];
        STexmanPartGroup &dst = agroup[n / 4];
        const int a = k % 4, b = n % 4;
        dst.aflDensity[b] = src.aflDensity[a];
        dst.aflArea[b] = src.aflArea[a];
        dst.aflDistMin[b] = src.aflDistMin[a];
        dst.aidSet[b] = part.pshader ? part.pshader->m_idSet : 0;
        dst.aimesh[b] = src.aimesh[a];
        if (fBounds && pshared->abounds) {
            const STexmanGroupBounds &bsrc = pshared->abounds[k / 4];
            STexmanGroupBounds &bdst = abounds[n / 4];
            bdst.aflMinX[b] = bsrc.aflMinX[a];
            bdst.aflMinY[b] = bsrc.aflMinY[a];
            bdst.aflMinZ[b] = bsrc.aflMinZ[a];
            bdst.aflMaxX[b] = bsrc.aflMaxX[a];
            bdst.aflMaxY[b] = bsrc.aflMaxY[a];
            bdst.aflMaxZ[b] = bsrc.aflMaxZ[a];
        }
        ++n;
    }
    pdesc->cGroup = (n + 3) / 4;
    // The snapshot copies the instance after this; the description it points at is current.
}

void CTexman::AddObject(CSo *pso)
{
    CGlobSet *ppose = pso ? pso->m_pModelInstance : nullptr;
    if (!ppose || ppose->m_iObjectList >= 0)
        return;
    ppose->m_iObjectList = int32_t(m_apsoView.size());
    m_apsoView.push_back(pso);
}

void CTexman::RemoveObject(CSo *pso)
{
    CGlobSet *ppose = pso ? pso->m_pModelInstance : nullptr;
    if (!ppose || ppose->m_iObjectList < 0)
        return;
    const size_t i = size_t(ppose->m_iObjectList);
    if (i + 1 < m_apsoView.size()) {
        m_apsoView[i] = m_apsoView.back();
        m_apsoView[i]->m_pModelInstance->m_iObjectList = int32_t(i);
    }
    m_apsoView.pop_back();
    ppose->m_iObjectList = -1;
}
