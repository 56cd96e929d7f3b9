#include "ne/object/spawnable.h"

#include "ne/object/lodata.h"

extern const uint32_t g_cbCSpawnable = sizeof(CSpawnable);

void ReleaseCounted(CSpawnable *pspawn)
{
    if (!pspawn || --pspawn->refcount != 0)
        return;
    DeleteVirtualObject(pspawn);
}

bool FArenaMade(const CBasic *pbasic)
{
    return FClassIdIsA(pbasic->ClassId(), kcidSpawnable) && static_cast<const CSpawnable *>(pbasic)->m_fArenaMade;
}

CSpawnable::~CSpawnable()
{
    SetOwner(nullptr);
    SetDefinition(nullptr);
}

void CSpawnable::SetDefinition(SLoData *pdata)
{
    SLoData::AddRef(pdata);
    SLoData::Release(m_pdata);
    m_pdata = pdata;
}

void CSpawnable::SetOwner(CSpawnable *pspawnOwner)
{
    if (pspawnOwner)
        ++pspawnOwner->refcount;
    CSpawnable *pspawnOld = m_pspawnOwner;
    m_pspawnOwner = pspawnOwner;
    ReleaseCounted(pspawnOld);
}
