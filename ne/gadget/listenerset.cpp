#include "ne/gadget/listenerset.h"

namespace {

int32_t s_idListenerNext = 0; // main thread

} // namespace

int32_t CListenerSet::Add(int32_t kind, uint64_t value, void *pvData, PFNLISTENER pfnBegin,
                          PFNLISTENER pfnEnd)
{
    SListenerRecord &rec = m_arec.Append({-1, 0, 0, 0, nullptr, nullptr, nullptr});
    rec.id = s_idListenerNext++;
    rec.kind = kind;
    rec.value = value;
    rec.pvData = pvData;
    rec.pfnBegin = pfnBegin;
    rec.pfnEnd = pfnEnd;
    const int32_t id = rec.id;
    Reevaluate();
    return id;
}

void CListenerSet::RemoveById(int32_t id)
{
    if (id == -1)
        return;
    for (int i = 0; i < m_arec.C(); ++i) {
        if (m_arec[i].id != id)
            continue;
        const SListenerRecord rec = m_arec[i];
        m_arec[i] = m_arec[m_arec.C() - 1];
        m_arec.m_c -= 1;
        if (rec.fActive && rec.pfnEnd)
            rec.pfnEnd(rec.pvData, rec.kind, rec.value);
        return;
    }
}
