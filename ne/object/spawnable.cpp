#include "ne/object/spawnable.h"

#include "ne/object/lodata.h"

extern const uint32_t g_cbCSpawnable = sizeof(CSpawnable);

void ReleaseCounted(CBasic *pbasic)
{
    if (pbasic && --pbasic->refcount == 0)
        DeleteVirtualObject(pbasic);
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
