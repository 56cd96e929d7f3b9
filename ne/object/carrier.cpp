#include "ne/object/carrier.h"

#include "ne/object/carriersnapcomp.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

QM_DEFINE_OBJECT_FACTORY(CCarrier)

CCarrier::~CCarrier()
{
    for (SCarrySocket &socket : m_asocket)
        DropObjectRef(&socket.pCarried);
}

bool CCarrier::AddCarrySocket(int32_t kind, uint64_t hashBone, uint64_t hashPose)
{
    SCarrySocket *psocket = nullptr;
    for (int i = 0; i < m_cSocket && !psocket; ++i) {
        if (m_asocket[i].hashBone == hashBone)
            psocket = &m_asocket[i];
    }
    if (!psocket) {
        if (m_cSocket == s_cSocketMax)
            return false;
        psocket = &m_asocket[m_cSocket++];
        psocket->hashBone = hashBone;
    }
    for (int j = 0; j < psocket->cEntry; ++j) {
        if (psocket->aentry[j].kind == kind)
            return true;
    }
    if (psocket->cEntry == SCarrySocket::s_cEntryMax)
        return false;
    psocket->aentry[psocket->cEntry++] = {psocket, kind, hashPose};
    return true;
}

CLo *CCarrier::PCarried(int isocket) const
{
    return static_cast<CLo *>(m_asocket[isocket].pCarried);
}

bool CCarrier::FIsCarrying(const CLo *plo) const
{
    for (int i = 0; i < m_cSocket; ++i) {
        if (plo && PCarried(i) == plo)
            return true;
    }
    return false;
}

CLo *CCarrier::PFindCarried(int32_t kind) const
{
    for (int i = 0; i < m_cSocket; ++i) {
        const SCarrySocket &socket = m_asocket[i];
        if (socket.iSelected >= 0 && socket.aentry[socket.iSelected].kind == kind)
            return PCarried(i);
    }
    return nullptr;
}

bool CCarrier::FFindSocketFor(CLo *plo, int *pisocket, int *pientry) const
{
    if (!FIsSo(plo) || !static_cast<CSo *>(plo)->FIsCarryable() || m_fBusy || !m_pParent)
        return false;
    const int32_t kind = static_cast<CSo *>(plo)->m_carryKind;
    for (int i = 0; i < m_cSocket; ++i) {
        if (PCarried(i))
            continue;
        for (int j = 0; j < m_asocket[i].cEntry; ++j) {
            if (m_asocket[i].aentry[j].kind == kind) {
                *pisocket = i;
                *pientry = j;
                return true;
            }
        }
    }
    return false;
}

bool CCarrier::TryCarry(CLo *plo)
{
    int isocket = -1;
    int ientry = -1;
    if (!FFindSocketFor(plo, &isocket, &ientry))
        return false;
    auto *pso = static_cast<CSo *>(plo);
    // Taken from whoever carries it now.
    if (FIsSo(pso->m_pParent)) {
        auto *psoHolder = static_cast<CSo *>(pso->m_pParent);
        if (psoHolder->GetCarryScore(pso) != 0)
            psoHolder->DropCarry(pso);
    }
    SCarrySocket &socket = m_asocket[isocket];
    DropObjectRef(&socket.pCarried);
    TakeObjectRef(&socket.pCarried, pso);
    socket.iSelected = ientry;
    pso->AttachToBone(m_pParent, socket.hashBone, kfAttachReset);
    m_fBusy = 1;
    Publish();
    return true;
}

void CCarrier::Drop(CLo *plo)
{
    if (plo) {
        int isocket = -1;
        for (int i = 0; i < m_cSocket && isocket < 0; ++i) {
            if (PCarried(i) == plo)
                isocket = i;
        }
        if (isocket < 0)
            return;
        SCarrySocket &socket = m_asocket[isocket];
        if (socket.iSelected >= 0) {
            if (!plo->FDestroying())
                plo->Reparent(nullptr, kfAttachKeepPos | kfAttachKeepRot | kfAttachKeepVel | kfAttachKeepAngVel,
                              nullptr);
            socket.iSelected = -1;
            DropObjectRef(&socket.pCarried);
        }
    }
    if (m_fBusy) {
        m_fBusy = 0;
        Publish();
    }
}

void CCarrier::SetBusy(bool fBusy)
{
    if (m_fBusy == (fBusy ? 1 : 0))
        return;
    m_fBusy = fBusy ? 1 : 0;
    Publish();
}

void CCarrier::Publish()
{
    if (CCarrierSnapshotComp *pcomp = PCarrierSnapshotCompOwned(this))
        pcomp->Capture();
}

void CCarrier::GetSnapshotCompMask(uint64_t *pgrfComp)
{
    CLo::GetSnapshotCompMask(pgrfComp);
    *pgrfComp |= 1ull << kcomptypeCarrier;
}

void CCarrier::RegisterDefinitionHooks()
{
    CLo::RegisterDefinitionHooks();
    if (FIsSo(m_pParent))
        static_cast<CSo *>(m_pParent)->SetCarrier(this);
}
