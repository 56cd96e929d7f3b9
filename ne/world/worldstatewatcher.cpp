#include "ne/world/worldstatewatcher.h"

#include <algorithm>

void CWorldStateWatcher::Register(CLo *plo)
{
    if (plo && !FIsRegistered(plo))
        m_aryplo.Append(plo);
}

void CWorldStateWatcher::Unregister(CLo *plo)
{
    CLo **pplo = std::find(m_aryplo.begin(), m_aryplo.end(), plo);
    if (pplo != m_aryplo.end())
        m_aryplo.RemoveAt(int(pplo - m_aryplo.begin()));
}

bool CWorldStateWatcher::FIsRegistered(const CLo *plo) const
{
    return std::find(m_aryplo.begin(), m_aryplo.end(), plo) != m_aryplo.end();
}
