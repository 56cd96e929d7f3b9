#include "ne/mission/herodestination.h"

#include "ne/object/lolist.h"
#include "ne/object/volume.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/worldmgr.h"

#include <strings.h>

QM_DEFINE_OBJECT_FACTORY(CHeroDestination)
QM_DEFINE_DATA_FACTORY(SHeroDestinationData, kcidHeroDestinationData)

CHeroDestination::~CHeroDestination()
{
    DropObjectRef(&m_pbasicVolume);
}

int32_t CHeroDestination::Kind() const
{
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidHeroDestinationData))
        return -1;
    return static_cast<const SHeroDestinationData *>(m_pdata)->m_kind;
}

bool CHeroDestination::FInCurrentWorld() const
{
    return m_strWorld.FEmpty() || strcasecmp(m_strWorld.Psz(), g_worldmgr.CurrentWorldName().Psz()) == 0;
}

void CHeroDestination::SetVolume(CLo *plo)
{
    DropObjectRef(&m_pbasicVolume);
    TakeObjectRef(&m_pbasicVolume, ::PVolume(plo));
}

const CVolume *CHeroDestination::PVolume() const
{
    return static_cast<const CVolume *>(static_cast<CLo *>(m_pbasicVolume));
}

bool CHeroDestination::FDistanceTo(const SVec4 &pos, float dist) const
{
    if (!FInCurrentWorld())
        return false;
    if (const CVolume *pvolume = PVolume())
        return pvolume->ProjectPoint(pos).x <= dist;
    return Length(WithW(pos - GetPosWorld(), 0.0f)) <= dist;
}

std::vector<CHeroDestination *> HeroDestinationsNear(const SVec4 &sphere, int32_t kind, float distNoVolume)
{
    std::vector<CHeroDestination *> apdest;
    LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidHeroDestination), [&](CLo *plo) {
        auto *pdest = static_cast<CHeroDestination *>(plo);
        if (!pdest->FAdded() || pdest->Kind() != kind || !pdest->FInCurrentWorld())
            return;
        const CVolume *pvolume = pdest->PVolume();
        if (pvolume ? pvolume->FIntersects(sphere)
                    : Length(WithW(WithW(sphere, 1.0f) - pdest->GetPosWorld(), 0.0f)) <= distNoVolume)
            apdest.push_back(pdest);
    });
    return apdest;
}

bool FHeroDestinationNear(const SVec4 &sphere, int32_t kind, float distNoVolume)
{
    return !HeroDestinationsNear(sphere, kind, distNoVolume).empty();
}
