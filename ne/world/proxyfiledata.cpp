#include "ne/world/proxyfiledata.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/anim/replicatedproxyfiles.h"
#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"

#include <cstring>

QM_DEFINE_DATA_FACTORY(SProxyFileData, kcidProxyFileData)

SLoadable *SProxyFileData::PDefinitionAt(int i) const
{
    if (i < 0 || i >= m_cSlot || !m_appslot || !m_appslot[i])
        return nullptr;
    return *m_appslot[i];
}

namespace {

// The count a stored end address gives the table, or -1 for a damaged table: an end not on a
// whole entry, before its start, or entries out of order.
int32_t CountOfDirectory(const SObjectDirectoryEntry *aentry, uintptr_t uEnd)
{
    const uintptr_t uStart = reinterpret_cast<uintptr_t>(aentry);
    if (uEnd == uStart)
        return 0;
    if (!aentry || uEnd < uStart || (uEnd - uStart) % sizeof(SObjectDirectoryEntry) != 0 ||
        (uEnd - uStart) / sizeof(SObjectDirectoryEntry) > uintptr_t(INT32_MAX))
        return -1;
    const int32_t c = int32_t((uEnd - uStart) / sizeof(SObjectDirectoryEntry));
    for (int32_t i = 1; i < c; ++i) {
        if (aentry[i].hash < aentry[i - 1].hash)
            return -1;
    }
    return c;
}

} // namespace

void SProxyFileData::OnLoad(SLoadable *pload)
{
    SProxyFileData *pdata = static_cast<SProxyFileData *>(pload);
    CObjectDirectory &dir = pdata->m_dir;
    uintptr_t uEnd;
    static_assert(sizeof(CObjectDirectory) == 16, "the count word has room for the stored end address");
    std::memcpy(&uEnd, &dir.m_c, sizeof(uEnd));
    const int32_t c = CountOfDirectory(dir.m_aentry, uEnd);
    std::memset(&dir.m_c, 0, sizeof(uEnd));
    if (c < 0) {
        qv::LogChannel("World", "Proxy file data refused: its name table is damaged\n");
        dir.m_aentry = nullptr;
    } else {
        dir.m_c = c;
    }
    g_texman.RegisterProxyMeshes(pdata);
}

void SProxyFileData::OnUnload(SLoadable *pload)
{
    auto *pdata = static_cast<SProxyFileData *>(pload);
    g_texman.UnregisterProxyMeshes(pdata);
    ReplicatedProxyFileTable::Remove(pdata);
}
