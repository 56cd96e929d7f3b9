#include "ne/math/quat.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/phys/breakinstance.h"
#include "ne/phys/breaktable.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/spawnset.h"

// The break state of solid objects: the table's queries, the context stack, member objects
// and the persistence of demolished parts.

const SBreakTable *CSo::PBreakTable() const
{
    const SSoData *pdata = PSoData();
    return pdata ? pdata->m_pbreaktable : nullptr;
}

CSo *CSo::PBreakMember(int32_t iMember)
{
    if (iMember < 0)
        return this;
    CLo *plo = PGroupLinkedObject(m_pspawnOwner, iMember);
    return FIsSo(plo) ? static_cast<CSo *>(plo) : nullptr;
}

void CSo::PushBreakContext(SBreakContext *prec, uint8_t fSilent, CXo *pxoFrame, const SBreakFrameXform *pxfFrame)
{
    prec->m_psoOwner = this;
    prec->m_fSilent = fSilent;
    prec->m_pxoFrame = pxoFrame;
    prec->m_pxfFrame = pxfFrame;
    prec->m_pNext = nullptr;
    if (!m_pBreakInstance)
        return;
    prec->m_pNext = m_pBreakInstance->m_pctxHead;
    m_pBreakInstance->m_pctxHead = prec;
}

void SBreakFrameXform::ToXform(SXform *pxf) const
{
    SXform::FromQuat(*pxf, SQuat(m_aflRot[0], m_aflRot[1], m_aflRot[2], m_aflRot[3]));
    for (int i = 0; i < 3; ++i)
        pxf->row[i] = pxf->row[i] * m_aflScale[i];
    pxf->row[3] = {m_aflPos[0], m_aflPos[1], m_aflPos[2], 1.0f};
}

void CSo::GetBreakFrame(CXo **ppxoFrame, SXform *pxf) const
{
    for (const SBreakContext *prec = m_pBreakInstance ? m_pBreakInstance->m_pctxHead : nullptr; prec;
         prec = prec->m_pNext) {
        if (!prec->m_pxoFrame)
            continue;
        *ppxoFrame = prec->m_pxoFrame;
        *pxf = g_xformIdentity;
        if (prec->m_pxfFrame)
            prec->m_pxfFrame->ToXform(pxf);
        return;
    }
    *ppxoFrame = const_cast<CSo *>(this);
    *pxf = g_xformIdentity;
}

SVec4 CSo::BreakPivotWorld(int32_t iPart) const
{
    const SBreakTable *ptable = PBreakTable();
    if (!ptable || iPart < 0 || iPart >= ptable->m_cpart)
        return GetPosWorld();
    const float *afl = ptable->m_apart[iPart].m_aflPivot;
    CXo *pxoFrame = nullptr;
    SXform xfFrame;
    GetBreakFrame(&pxoFrame, &xfFrame);
    const SVec4 posFrame = SXform::TransformPoint({afl[0], afl[1], afl[2], 1.0f}, xfFrame);
    SXform xfWorld;
    pxoFrame->GetMatWorld(xfWorld);
    return SXform::TransformPoint(posFrame, xfWorld);
}

bool CSo::FIsBreakSilent() const
{
    if (!m_pBreakInstance)
        return true;
    for (const SBreakContext *prec = m_pBreakInstance->m_pctxHead; prec; prec = prec->m_pNext) {
        if (prec->m_fSilent)
            return true;
    }
    return false;
}

bool CSo::FIsDemolished() const
{
    if (!m_pBreakInstance)
        return false;
    const SBreakTable &table = *m_pBreakInstance->m_pdef;
    bool fAny = false;
    for (int32_t i = 0; i < table.m_cpart; ++i) {
        if (table.m_apart[i].m_fExcluded)
            continue;
        if (!m_pBreakInstance->FPartBroken(i))
            return false;
        fAny = true;
    }
    return fAny;
}

bool CSo::FHasBreakPart(uint64_t hashPart) const
{
    // Only a table that passed its check is read; that table has an instance.
    return m_pBreakInstance && m_pBreakInstance->m_pdef->IPartFind(hashPart) >= 0;
}

bool CSo::FIsBreakPartBroken(uint64_t hashPart) const
{
    if (!m_pBreakInstance)
        return false;
    const int32_t iPart = m_pBreakInstance->m_pdef->IPartFind(hashPart);
    return iPart >= 0 && m_pBreakInstance->FPartBroken(iPart);
}

bool CSo::FIsAnyBreakPartBroken() const
{
    if (!m_pBreakInstance)
        return false;
    const SBreakTable &table = *m_pBreakInstance->m_pdef;
    for (int32_t i = 0; i < table.m_cpart; ++i) {
        if (!table.m_apart[i].m_fExcluded && m_pBreakInstance->FPartBroken(i))
            return true;
    }
    return false;
}

void CSo::RegisterDefinitionHooks()
{
    CXoSolve::RegisterDefinitionHooks();
    if (!m_pBreakInstance)
        return;
    LinkBreakNodeObjects();
    RestorePersistentBreaks();
}

void CSo::RestorePersistentBreaks()
{
    if (!m_pBreakInstance)
        return;
    const SBreakTable &table = *m_pBreakInstance->m_pdef;
    for (int32_t i = 0; i < table.m_cpart; ++i) {
        // The instance may go while a restored part's commands run.
        if (!m_pBreakInstance)
            return;
        const SBreakPartEntry &entry = m_pBreakInstance->m_aentry[size_t(i)];
        if (!table.m_apart[i].m_fPersistent || !g_gamestate.FHasDemolishedId(entry.m_idPersist))
            continue;
        SBreakContext ctx;
        PushBreakContext(&ctx, 1, nullptr, nullptr);
        DemolishBreakPart(i, nullptr, 0);
        SBreakContext::Pop(&ctx);
    }
}

void CSo::ForgetPersistentBreaks(uint64_t hashPart)
{
    if (!m_pBreakInstance)
        return;
    std::vector<int32_t> aiPart;
    SBreakTable::CollectParts(m_pBreakInstance->m_pdef, hashPart, &aiPart);
    for (int32_t iPart : aiPart) {
        SBreakPartEntry &entry = m_pBreakInstance->m_aentry[size_t(iPart)];
        if (!m_pBreakInstance->m_pdef->m_apart[iPart].m_fPersistent || entry.m_fCleared)
            continue;
        entry.m_fCleared = 1;
        g_gamestate.RemoveDemolishedId(entry.m_idPersist);
    }
}
