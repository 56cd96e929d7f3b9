#include "ne/anim/replicatedproxyfiles.h"
#include "ne/file/texman.h"
#include "ne/world/proxyfiledata.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Stores an end address in the directory's count word, as packs do.
void StoreEnd(SProxyFileData *pdata, const void *pvEnd)
{
    const uintptr_t u = reinterpret_cast<uintptr_t>(pvEnd);
    std::memcpy(&pdata->m_dir.m_c, &u, sizeof(u));
}

} // namespace

TEST(ProxyFileData, LoadHookTurnsTheStoredEndIntoACountOrEmptiesADamagedTable)
{
    SLoadable loadA, loadB;
    SLoadable *ploadA = &loadA, *ploadB = &loadB;
    SObjectDirectoryEntry aentry[3] = {{-5, &ploadA}, {7, &ploadB}, {9, nullptr}};
    SObjectDirectoryEntry aentryUnsorted[2] = {{7, &ploadA}, {-5, &ploadB}};
    struct SCase
    {
        const char *pszName;
        const SObjectDirectoryEntry *aentry;
        const void *pvEnd;
        int cWant;
    } acase[] = {
        {"whole sorted table", aentry, aentry + 3, 3},
        {"empty table", aentry, aentry, 0},
        {"end inside an entry", aentry, reinterpret_cast<const char *>(aentry) + 24, 0},
        {"end before the start", aentry + 2, aentry, 0},
        {"entries out of order", aentryUnsorted, aentryUnsorted + 2, 0},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        SProxyFileData data;
        data.m_dir.m_aentry = c.aentry;
        StoreEnd(&data, c.pvEnd);
        SProxyFileData::OnLoad(&data);
        EXPECT_EQ(data.m_dir.m_c, c.cWant);
        EXPECT_EQ(data.m_dir.PFind(7), c.cWant ? &loadB : nullptr);
        EXPECT_EQ(data.m_dir.PFind(9), nullptr) << "an empty slot finds nothing";
        SProxyFileData::OnUnload(&data);
    }
}

TEST(ProxyFileData, DefinitionsOutsideTheTableOrInEmptySlotsAreNull)
{
    SLoadable load;
    SLoadable *pload = &load, *ploadNone = nullptr;
    SLoadable *const *appslot[3] = {&pload, nullptr, &ploadNone};
    SProxyFileData data;
    data.m_appslot = appslot;
    data.m_cSlot = 3;
    EXPECT_EQ(data.PDefinitionAt(0), &load);
    for (int i : {-1, 1, 2, 3})
        EXPECT_EQ(data.PDefinitionAt(i), nullptr) << i;
}

TEST(ProxyFileData, LoadAndUnloadRegisterAndLetGoOfTheFilesMeshes)
{
    const uint64_t ahash[] = {0x51, 0x52, 0x51};
    SProxyFileData data, dataOther;
    data.m_ahashAsset = ahash;
    data.m_chashAsset = 3;
    const int cBefore = g_texman.CProxyMeshRefs(0x51);
    SProxyFileData::OnLoad(&data);
    EXPECT_EQ(g_texman.CProxyMeshRefs(0x51), cBefore + 2);
    EXPECT_EQ(g_texman.CProxyMeshRefs(0x52), 1);
    ReplicatedProxyFileTable::Add(&data);
    ReplicatedProxyFileTable::Add(&dataOther);
    SProxyFileData::OnUnload(&data);
    EXPECT_EQ(g_texman.CProxyMeshRefs(0x51), cBefore);
    EXPECT_EQ(g_texman.CProxyMeshRefs(0x52), 0);
    EXPECT_FALSE(ReplicatedProxyFileTable::FContains(&data)) << "the unloaded file left the table";
    EXPECT_TRUE(ReplicatedProxyFileTable::FContains(&dataOther));
    ReplicatedProxyFileTable::Remove(&dataOther);
}
