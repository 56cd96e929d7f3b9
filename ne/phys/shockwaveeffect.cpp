#include "ne/phys/shockwaveeffect.h"

#include "ne/phys/physshape.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"
#include "ne/world/worldmgr.h"

#include <cstring>

QM_DEFINE_OBJECT_FACTORY(CShockwaveEffect)

CShockwaveEffect::~CShockwaveEffect()
{
    DropObjectRef(&m_pOwner);
    m_params.ClearIgnored();
}

CLo *CShockwaveEffect::POwner() const
{
    return static_cast<CLo *>(m_pOwner);
}

void CShockwaveEffect::SetOwner(CLo *plo)
{
    DropObjectRef(&m_pOwner);
    TakeObjectRef(&m_pOwner, plo);
}

void CShockwaveEffect::SetEnvelopePhys(uint64_t id, const SPhysShapeData *adata, int cData)
{
    m_penvelope = nullptr;
    if (id == ~0ull)
        return;
    for (int i = 0; i < cData; ++i) {
        uint64_t idPart;
        std::memcpy(&idPart, &adata[i].ppvPart, sizeof(idPart));
        if (idPart == id) {
            m_penvelope = &adata[i];
            return;
        }
    }
}

void CShockwaveEffect::Fire()
{
    g_worldmgr.m_shockwavemgr.ApplyShockwave(this);
}

CSpliceList *CShockwaveEffect::PDamageTags() const
{
    return PSpliceListNew(int(m_params.ahashTag.size()), m_params.ahashTag.data(), kVarkOid,
                          CSpliceList::kModeOwned);
}

void CShockwaveEffect::SetDamageTags(const CSpliceList *plist)
{
    m_params.ahashTag.clear();
    if (!plist || plist->kind != kVarkOid)
        return;
    for (int i = 0; i < plist->count; ++i)
        m_params.ahashTag.push_back(*static_cast<const uint64_t *>(plist->PvAt(i)));
}
