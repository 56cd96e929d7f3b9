#include "ne/coop/handlelist.h"

#include "ne/coop/netobjref.h"
#include "ne/coop/netsession.h"
#include "ne/core/allocstack.h"
#include "ne/core/bitstream.h"
#include "ne/core/scratchary.h"
#include "ne/object/lo.h"

namespace {

constexpr int kSnapshotEventBound = 0; // the object of the id has been bound

} // namespace

CHandleList::CHandleList(IHandleListOwner *plistener, int cMax) : m_cMax(cMax), m_plistener(plistener)
{
    if (cMax > 0)
        m_aryEntry.SetCapacity(cMax);
}

CHandleList::~CHandleList()
{
    Clear();
}

void CHandleList::EndSubscription(SHandleEntry &entry)
{
    if (entry.m_hsub == -1)
        return;
    PNetSession()->UnsubscribeSnapshotEvent(entry.m_hsub);
    entry.m_hsub = -1;
}

void CHandleList::Clear()
{
    for (SHandleEntry &entry : m_aryEntry)
        EndSubscription(entry);
    m_aryEntry.m_c = 0;
}

void CHandleList::Append(int id)
{
    m_aryEntry.Append({this, id, -1});
}

void CHandleList::Refresh()
{
    CAllocStackFrame frame;
    {
        CScratchAry<CLo *> aryObj(m_aryEntry.C());
        for (SHandleEntry &entry : m_aryEntry) {
            CLo *pobj = entry.m_id != -1 ? PObjectByNetId(uint32_t(entry.m_id)) : nullptr;
            aryObj.Append(pobj);
            if (!pobj && entry.m_id != -1 && entry.m_hsub == -1) {
                entry.m_hsub = PNetSession()->SubscribeSnapshotEvent(
                    kSnapshotEventBound, uint32_t(entry.m_id), &CHandleList::OnSnapshotEvent, &entry);
            }
        }
        CLo *pobjOwner = m_plistener ? m_plistener->POwner() : nullptr;
        if (pobjOwner && !pobjOwner->FDestroying())
            m_plistener->OnHandlesResolved(this, aryObj);
    }
}

void CHandleList::OnSnapshotEvent(CSnapObject *psnapobj, void *pvEntry)
{
    (void)psnapobj;
    SHandleEntry *pentry = static_cast<SHandleEntry *>(pvEntry);
    EndSubscription(*pentry);
    pentry->m_plist->Refresh();
}

void CHandleList::ReadFrom(CBitReader &reader)
{
    const int c = reader.ReadRangedIntIncl(0, m_cMax);
    Clear();
    for (int i = 0; i < c; ++i)
        Append(NetReadObjId(reader));
}

int CHandleList::IdAt(int i) const
{
    return i >= 0 && i < m_aryEntry.C() ? m_aryEntry[i].m_id : -1;
}

void CHandleList::Set(int i, int id)
{
    if (i < 0 || i >= m_aryEntry.C())
        return;
    EndSubscription(m_aryEntry[i]);
    m_aryEntry[i] = {this, id, -1};
}

int CHandleList::AssignIds(const SAryHeader<int32_t> &aryId)
{
    Clear();
    for (int32_t id : aryId)
        Append(id);
    return C();
}

void CBitWriter::WriteHandleList(const CHandleList &list)
{
    WriteRangedIntIncl(list.C(), 0, list.m_cMax);
    for (const SHandleEntry &entry : list.m_aryEntry)
        WriteBits(uint32_t(entry.m_id) + 1u, 32);
}
