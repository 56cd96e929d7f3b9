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

TEST(ProxyFileData, LoadAndUnloadRegisterAndLetGoOfItsMeshParts)
{
    // Before the manager has a mesh table every part resolves to no mesh; a streamed one is
    // left undrawn.
    STexmanMeshPart apart[3];
    apart[1].imesh = 0;
    apart[1].keyLod = 3;
    apart[2].imesh = 0;
    apart[2].keyLod = 0x5000;
    apart[2].cIndex = 30;
    SProxyFileData data;
    data.m_apart = apart;
    data.m_cPart = 3;
    SProxyFileData::OnLoad(&data);
    EXPECT_EQ(apart[0].imesh, 0);
    EXPECT_EQ(apart[1].imesh, 0); // not in the (empty) mesh table
    EXPECT_NE(apart[0].idSlot, 0);
    EXPECT_NE(apart[1].idSlot, apart[0].idSlot);
    EXPECT_EQ(apart[2].imesh, 0);
    EXPECT_NE(apart[2].grf & 0x8000, 0);
    EXPECT_EQ(apart[2].drawWord & 0xFFFFFFu, 0u);
    SProxyFileData dataOther;
    ReplicatedProxyFileTable::Add(&data);
    ReplicatedProxyFileTable::Add(&dataOther);
    SProxyFileData::OnUnload(&data);
    for (const STexmanMeshPart &part : apart) {
        EXPECT_EQ(part.imesh, STexmanMeshPart::s_imeshNone);
        EXPECT_EQ(part.idSlot, 0);
    }
    EXPECT_FALSE(ReplicatedProxyFileTable::FContains(&data)) << "the unloaded file left the table";
    EXPECT_TRUE(ReplicatedProxyFileTable::FContains(&dataOther));
    ReplicatedProxyFileTable::Remove(&dataOther);
}
