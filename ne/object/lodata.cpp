#include "ne/object/lodata.h"

#include "ne/file/pack.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/world/worldmgr.h"

QM_DEFINE_DATA_FACTORY(SLoData, kcidLoData)

int32_t DefinitionKind(const SLoData *pdata)
{
    return pdata && pdata->m_ppackOwner ? pdata->m_ppackOwner->m_kind : -1;
}

void SLoData::AddRef(SLoadable *pload)
{
    if (pload)
        ++pload->m_cRef;
}

void SLoData::Release(SLoadable *pload)
{
    if (!pload || --pload->m_cRef != 0 || pload->m_ppackOwner)
        return;
    // Only a data class's destroy function takes a data object: the others
    // would treat it as an object with a virtual table.
    if (!FClassIdIsA(pload->m_cid, kcidLoadable))
        return;
    const SClassRecord *pclassrec = PClassRecordFromClassId(pload->m_cid);
    if (pclassrec->m_pfnDestroy)
        pclassrec->m_pfnDestroy(pload);
}

void SLoData::UnlinkDefinition(SLoadable *pload)
{
    SDefinitionNode::Unlink(static_cast<SLoData *>(pload));
}

void SLoData::ResetDefinitionSlot(SLoadable *pload)
{
    SLoData *pdata = static_cast<SLoData *>(pload);
    pdata->m_pvSlot = nullptr;
    pdata->m_iSlot = -1;
}

void SDefinitionNode::LinkIntoTypeList(SLoData *pdata)
{
    SDefinitionList *plist = g_worldmgr.PDefinitionListOfType(pdata->m_cid);
    if (!plist)
        return;
    pdata->m_pdataNext = nullptr;
    pdata->m_pdataPrev = plist->m_pdataLast;
    if (plist->m_pdataLast)
        plist->m_pdataLast->m_pdataNext = pdata;
    else
        plist->m_pdataFirst = pdata;
    plist->m_pdataLast = pdata;
}

void SDefinitionNode::Unlink(SLoData *pdata)
{
    SDefinitionList *plist = g_worldmgr.PDefinitionListOfType(pdata->m_cid);
    if (!plist || (!pdata->m_pdataPrev && plist->m_pdataFirst != pdata))
        return;
    SLoData **ppdataNextWordBefore = pdata->m_pdataPrev ? &pdata->m_pdataPrev->m_pdataNext : &plist->m_pdataFirst;
    SLoData **ppdataPrevWordAfter = pdata->m_pdataNext ? &pdata->m_pdataNext->m_pdataPrev : &plist->m_pdataLast;
    s_curchain.OnUnlink(&pdata->m_pdataNext, ppdataNextWordBefore, &pdata->m_pdataPrev, ppdataPrevWordAfter);
    *ppdataNextWordBefore = pdata->m_pdataNext;
    *ppdataPrevWordAfter = pdata->m_pdataPrev;
    pdata->m_pdataNext = nullptr;
    pdata->m_pdataPrev = nullptr;
}
