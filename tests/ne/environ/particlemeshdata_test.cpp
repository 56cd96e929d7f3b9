#include "ne/environ/particlemeshdata.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/reflect/classrec.h"
#include "ne/render/gpubuffer.h"
#include "tests/support/loadhook.h"

#include <gtest/gtest.h>

namespace {

// The mesh part gets its views and its mesh is asked for on the pack's behalf; the definition
// notes whether the manager already knew the mesh. Its destroy function takes its views.
TEST(ParticleMeshData, PostLoadSetsUpTheMeshPartAndNotesAKnownMesh)
{
    const uint16_t imesh = g_texman.MeshIndex(0x9A27'0001ull, "particle_mesh_known.msh");
    const uint64_t hashKnown = g_texman.m_amesh[imesh].hashShort;
    g_texman.TextureIndex(hashKnown - 1); // index 0 reads as unknown: take it first
    g_texman.TextureIndex(hashKnown);

    struct SCase
    {
        uint64_t hashMesh;
        bool fHeld;
    };
    for (const SCase &c : {SCase{hashKnown, true}, SCase{0x9A27'FFFFull, false}, SCase{~0ull, false}}) {
        SCOPED_TRACE(c.hashMesh);
        CPack pack(0x9A27DA7A, 3);
        uint8_t abIndex[12] = {};
        auto *pdata =
            static_cast<SParticleMeshData *>(g_aclassrec[kcidParticleMeshData].m_pfnCreate(nullptr));
        ASSERT_NE(pdata, nullptr);
        pdata->m_ppackOwner = &pack;
        pdata->m_part.m_hashMesh = c.hashMesh;
        pdata->m_part.m_asrc[6] = {abIndex, 2, 6};

        RunHook(pdata, kslotPostLoad);
        EXPECT_EQ(pdata->m_fMeshHeld, c.fHeld);
        EXPECT_TRUE(pdata->m_part.m_abuf[6].FHasResource());
        EXPECT_FALSE(pdata->m_part.m_abuf[0].FHasResource());
        const bool fRequested = pack.m_ptexowner && !pack.m_ptexowner->aitem.empty();
        EXPECT_EQ(fRequested, c.fHeld);
        if (fRequested) {
            EXPECT_EQ(pack.m_ptexowner->aitem[0].cls, kresMeshPart);
        }
        pdata->m_ppackOwner = nullptr;
        g_aclassrec[kcidParticleMeshData].m_pfnDestroy(pdata);
    }
}

} // namespace
