#include "ne/aicombat/awarenessstate.h"

#include "ne/reflect/classfactory.h"

#include <unordered_map>

namespace {

std::unordered_map<uint64_t, const SAwarenessStateData *> &MpAwarenessState()
{
    static std::unordered_map<uint64_t, const SAwarenessStateData *> s_mp;
    return s_mp;
}

} // namespace

QM_DEFINE_DATA_FACTORY(SAwarenessStateData, kcidAwarenessStateData)

void SAwarenessStateData::Activate(SLoadable *pload)
{
    const auto *pdata = static_cast<SAwarenessStateData *>(pload);
    MpAwarenessState()[pdata->m_nameid] = pdata;
}

void SAwarenessStateData::Deactivate(SLoadable *pload)
{
    // A later definition of the same name owns the entry now; its own unload takes it out.
    auto &mp = MpAwarenessState();
    auto it = mp.find(static_cast<SAwarenessStateData *>(pload)->m_nameid);
    if (it != mp.end() && it->second == pload)
        mp.erase(it);
}

const SAwarenessStateData *PAwarenessStateFind(uint64_t nameid)
{
    auto &mp = MpAwarenessState();
    auto it = mp.find(nameid);
    return it == mp.end() ? nullptr : it->second;
}
