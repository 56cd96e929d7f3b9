#include "ne/anim/replicatedproxyfiles.h"

#include <unordered_set>

namespace {

std::unordered_set<const void *> &Table()
{
    static std::unordered_set<const void *> s_set;
    return s_set;
}

} // namespace

void ReplicatedProxyFileTable::Add(const void *pvProxyFile)
{
    if (pvProxyFile)
        Table().insert(pvProxyFile);
}

void ReplicatedProxyFileTable::Remove(const void *pvProxyFile)
{
    Table().erase(pvProxyFile);
}

bool ReplicatedProxyFileTable::FContains(const void *pvProxyFile)
{
    return Table().count(pvProxyFile) != 0;
}
