#include "ne/render/constblocklayout.h"

namespace {

CConstBlockLayout *s_aplayout[CConstBlockLayout::s_cId];

} // namespace

CConstBlockLayout::CConstBlockLayout(uint32_t id) : CConstBlockLayout(id, nullptr, 0) {}

CConstBlockLayout::CConstBlockLayout(uint32_t id, const SConstVar *avar, int32_t cvar)
    : m_id(id), m_avar(avar), m_cvar(cvar)
{
    if (id < uint32_t(s_cId))
        s_aplayout[id] = this;
}

CConstBlockLayout::~CConstBlockLayout()
{
    Unregister();
}

void CConstBlockLayout::Unregister()
{
    if (m_id < uint32_t(s_cId) && s_aplayout[m_id] == this)
        s_aplayout[m_id] = nullptr;
}

uint32_t CConstBlockLayout::LookupBits(uint64_t hash) const
{
    for (int32_t i = 0; i < m_cvar; ++i) {
        if (m_avar[i].hash == hash)
            return m_avar[i].grfBit;
    }
    return 0;
}

CConstBlockLayout *PConstBlockLayout(uint32_t id)
{
    return id < uint32_t(CConstBlockLayout::s_cId) ? s_aplayout[id] : nullptr;
}
