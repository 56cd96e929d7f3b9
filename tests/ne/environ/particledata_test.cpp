#include "ne/environ/particleemitterdata.h"
#include "ne/environ/particlefragmentset.h"
#include "ne/environ/particlemanager.h"
#include "ne/environ/particlesystemdata.h"
#include "ne/environ/particlesysteminstance.h"
#include "ne/environ/particlesystemnew.h"
#include "ne/core/slotheap.h"
#include "ne/environ/slotheaps.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/gfx/gpuresource.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/fx.h"
#include "ne/render/fxfile.h"
#include "ne/render/gpujob.h"
#include "ne/render/renderitemjobs.h"
#include "ne/world/worldmgr.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct SEmitter : SParticleEmitterNewData
{
    SEmitter(int32_t renderk, int32_t drawmode, const SFxFile *pfxfile = nullptr)
    {
        m_cid = kcidParticleEmitterNewData;
        m_renderk = renderk;
        m_drawmode = drawmode;
        m_pfxfileMaterial = pfxfile;
    }
};

struct SSystem : SParticleSystemNewData
{
    explicit SSystem(std::vector<SParticleEmitterNewData *> *papemitter = nullptr)
    {
        m_cid = kcidParticleSystemNewData;
        if (papemitter) {
            m_apemitter = papemitter->data();
            m_cEmitter = int32_t(papemitter->size());
        }
    }
};

// An effect that draws with afx[0] in pass 0 and afx[2] in the shadow pass, one that has only
// the fallback pass 8 (afx[1]) and one that draws nowhere.
struct SMaterials
{
    CFx afx[3];
    CFx *apfx[3] = {&afx[0], &afx[1], &afx[2]};
    SFxFile fxfileBoth, fxfileFallback, fxfileNone;

    SMaterials()
    {
        for (SFxFile *pfxfile : {&fxfileBoth, &fxfileFallback, &fxfileNone}) {
            std::memset(pfxfile->m_aifxForPass, SFxFile::s_ipassNone, sizeof(pfxfile->m_aifxForPass));
            pfxfile->m_apfx = apfx;
            pfxfile->m_cfx = 3;
        }
        fxfileBoth.m_aifxForPass[0] = 0;
        fxfileBoth.m_aifxForPass[8] = 1;
        fxfileBoth.m_aifxForPass[20] = 2;
        fxfileFallback.m_aifxForPass[8] = 1;
    }
};

bool FBucketed(const SParticleEmitterNewData *pemitter)
{
    for (const SParticleEmitterNewData *p : g_particlemgr.BucketedEmitters()) {
        if (p == pemitter)
            return true;
    }
    return false;
}

// Kinds 0 and 5 draw with their material's effects (pass 8 when pass 0 has none); 1, 4, 7
// and 8 join the bucketed emitters; draw mode 6 does neither; unlinking leaves the buckets.
TEST(ParticleEmitterData, LinkPicksMaterialEffectsOrBucketsByRenderKind)
{
    SMaterials mat;
    struct SCase
    {
        int32_t renderk, drawmode;
        const SFxFile *pfxfile;
        const CFx *pfxDraw, *pfxShadow;
        bool fBucketed;
    };
    const SCase acase[] = {
        {0, 0, &mat.fxfileBoth, &mat.afx[0], &mat.afx[2], false},
        {5, 0, &mat.fxfileFallback, &mat.afx[1], nullptr, false},
        {5, 0, &mat.fxfileNone, nullptr, nullptr, false},
        {0, 0, nullptr, nullptr, nullptr, false},
        {0, 6, &mat.fxfileBoth, nullptr, nullptr, false},
        {2, 0, &mat.fxfileBoth, nullptr, nullptr, false},
        {1, 0, &mat.fxfileBoth, nullptr, nullptr, true},
        {4, 1, nullptr, nullptr, nullptr, true},
        {7, 0, nullptr, nullptr, nullptr, true},
        {8, 0, nullptr, nullptr, nullptr, true},
        {8, 6, nullptr, nullptr, nullptr, false},
    };
    for (const SCase &c : acase) {
        SEmitter emitter(c.renderk, c.drawmode, c.pfxfile);
        g_particlemgr.m_fDefinitionsChanged = false;
        RunHook(&emitter, kslotActivate);
        EXPECT_EQ(emitter.m_pfxDraw, c.pfxDraw) << c.renderk << " " << c.drawmode;
        EXPECT_EQ(emitter.m_pfxShadow, c.pfxShadow) << c.renderk << " " << c.drawmode;
        EXPECT_EQ(FBucketed(&emitter), c.fBucketed) << c.renderk << " " << c.drawmode;
        EXPECT_EQ(g_particlemgr.m_fDefinitionsChanged, c.fBucketed) << c.renderk << " " << c.drawmode;
        RunHook(&emitter, kslotDeactivate);
        EXPECT_FALSE(FBucketed(&emitter));
    }
    EXPECT_TRUE(g_particlemgr.BucketedEmitters().empty());
}

// A bucketed emitter's place is its render record's index: the others keep their order and
// the records are marked for rebuilding.
TEST(ParticleEmitterData, LeavingTheBucketsKeepsTheOthersInOrder)
{
    SEmitter a(1, 0), b(4, 0), c(7, 0);
    for (SEmitter *p : {&a, &b, &c})
        RunHook(p, kslotActivate);
    g_particlemgr.m_fDefinitionsChanged = false;
    RunHook(&b, kslotDeactivate);
    EXPECT_EQ(g_particlemgr.BucketedEmitters(), (std::vector<SParticleEmitterNewData *>{&a, &c}));
    EXPECT_TRUE(g_particlemgr.m_fDefinitionsChanged);
    RunHook(&a, kslotDeactivate);
    RunHook(&c, kslotDeactivate);
    EXPECT_TRUE(g_particlemgr.BucketedEmitters().empty());
}

// Link copies the initial constants into a block of its own (the shared empty block without
// any) and makes the two technique references; unlink frees both, then resets the slot pair.
TEST(ParticleEmitterData, LinkBuildsRunTimeStateAndUnlinkReleasesIt)
{
    uint8_t abConst[20];
    for (int i = 0; i < 20; ++i)
        abConst[i] = uint8_t(i + 1);
    SEmitter emitter(2, 0), emitterBare(2, 0);
    emitter.m_abConstInit = {abConst, 20};
    emitter.m_hashTechSpawn = 0x5A;
    emitter.m_hashTechSimulate = 0x51;
    emitter.m_iSlot = 4;

    for (SEmitter *p : {&emitter, &emitterBare})
        RunHook(p, kslotActivate);
    EXPECT_EQ(emitter.m_iGpuRecord, -1);
    ASSERT_NE(emitter.m_constblock.m_pv, nullptr);
    EXPECT_NE(emitter.m_constblock.m_pv, EmptyConstantBlock().m_pv);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(emitter.m_constblock.m_pv) % kcbConstBlockAlign, 0u);
    EXPECT_EQ(std::memcmp(emitter.m_constblock.m_pv, abConst, sizeof abConst), 0);
    EXPECT_EQ(emitterBare.m_constblock.m_pv, EmptyConstantBlock().m_pv);
    ASSERT_NE(emitter.m_ptechrefSpawn, nullptr);
    ASSERT_NE(emitter.m_ptechrefSimulate, nullptr);
    EXPECT_EQ(emitter.m_ptechrefSpawn->hash, 0x5Au);
    EXPECT_EQ(emitter.m_ptechrefSimulate->hash, 0x51u);
    EXPECT_EQ(emitter.m_ptechrefSpawn->pcsfile, nullptr); // no program carries the hash

    for (SEmitter *p : {&emitter, &emitterBare})
        RunHook(p, kslotDeactivate);
    for (SEmitter *p : {&emitter, &emitterBare}) {
        EXPECT_EQ(p->m_constblock.m_pv, nullptr);
        EXPECT_EQ(p->m_ptechrefSpawn, nullptr);
        EXPECT_EQ(p->m_ptechrefSimulate, nullptr);
        EXPECT_EQ(p->m_iSlot, -1);
    }
    EXPECT_NE(EmptyConstantBlock().m_pv, nullptr); // the shared block outlives its users
}

// Each texture entry gets the manager's record (0 while it has none); the textures are asked
// for on the owning pack's behalf.
TEST(ParticleEmitterData, RequestTexturesRecordsIndicesAndAsksForThePack)
{
    constexpr uint64_t khashKnown = 0x7A87'1C1E'0000'0001ull, khashUnknown = 0x7A87'1C1E'0000'0002ull;
    g_texman.TextureIndex(khashKnown + 7); // index 0 reads as unknown: take it first if free
    g_texman.TextureIndex(khashKnown);
    const uint16_t itexKnown = g_texman.FHasResource(khashKnown);
    ASSERT_NE(itexKnown, 0);

    CPack pack(0x5A5A, 3);
    SParticleTextureEntry atex[2] = {{khashUnknown, 0xFFFF, 0, 0}, {khashKnown, 0xFFFF, 0, 0}};
    SEmitter emitter(1, 0);
    emitter.m_atex = atex;
    emitter.m_ctex = 2;
    emitter.m_ppackOwner = &pack;
    RunHook(&emitter, kslotPostLoad);
    EXPECT_EQ(atex[0].itex, 0);
    EXPECT_EQ(atex[1].itex, itexKnown);
    ASSERT_NE(pack.m_ptexowner, nullptr);
    ASSERT_EQ(pack.m_ptexowner->aitem.size(), 1u);
    EXPECT_EQ(pack.m_ptexowner->aitem[0].key, khashKnown);
    EXPECT_EQ(pack.m_ptexowner->aitem[0].cls, 8);
}

struct SFragmentSet : SParticleFragmentSetData
{
    explicit SFragmentSet(std::vector<SParticleFragment> *pafrag)
    {
        m_cid = kcidParticleFragmentSetData;
        m_afrag = {pafrag->data(), int32_t(pafrag->size())};
    }
};

// Entries of one key share the buffer made from the first one's records, in two sets as in
// one, and it lives until the last of them is unlinked; entries without fragments make none.
TEST(ParticleFragmentSet, EntriesShareBuffersByKeyUntilTheLastLeaves)
{
    constexpr uint64_t kkeyShared = 0xF1A6'0000'0000'0001ull, kkeyEmpty = 0xF1A6'0000'0000'0002ull;
    const uint32_t aoffset[] = {0, 2};
    std::vector<uint8_t> abRecords(6 * 48);
    for (size_t i = 0; i < abRecords.size(); ++i)
        abRecords[i] = uint8_t(i * 7);
    std::vector<SParticleFragment> afragA = {{nullptr, aoffset, 2, 2, kkeyShared, abRecords.data(), 0},
                                             {nullptr, nullptr, 0, 0, kkeyEmpty, nullptr, 0}};
    std::vector<SParticleFragment> afragB = {{nullptr, aoffset, 1, 1, kkeyShared, nullptr, 0}};
    SFragmentSet setA(&afragA), setB(&afragB);
    const int cBufferBefore = g_particlemgr.CFragmentBuffer();

    RunHook(&setA, kslotActivate);
    const CGpuBuffer *pbuf = g_particlemgr.PFragmentBuffer(kkeyShared);
    ASSERT_NE(pbuf, nullptr);
    EXPECT_EQ(pbuf->ElementCount(), 6u); // (last offset 2 + 1) x 2 fragments
    EXPECT_EQ(pbuf->Stride(), 48u);
    ASSERT_NE(pbuf->PResource(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pbuf->PResource()->PbContents(), pbuf->PResource()->PbContents() + abRecords.size()),
              abRecords);
    EXPECT_EQ(g_particlemgr.PFragmentBuffer(kkeyEmpty), nullptr);

    RunHook(&setB, kslotActivate);
    EXPECT_EQ(g_particlemgr.PFragmentBuffer(kkeyShared), pbuf);
    EXPECT_EQ(g_particlemgr.CFragmentBuffer(), cBufferBefore + 1);
    EXPECT_EQ(g_particlemgr.FragmentSets(), (std::vector<SParticleFragmentSetData *>{&setA, &setB}));

    RunHook(&setA, kslotDeactivate);
    EXPECT_EQ(g_particlemgr.PFragmentBuffer(kkeyShared), pbuf);
    EXPECT_EQ(g_particlemgr.FragmentSets(), (std::vector<SParticleFragmentSetData *>{&setB}));
    RunHook(&setB, kslotDeactivate);
    EXPECT_EQ(g_particlemgr.PFragmentBuffer(kkeyShared), nullptr);
    EXPECT_EQ(g_particlemgr.CFragmentBuffer(), cBufferBefore);
    EXPECT_TRUE(g_particlemgr.FragmentSets().empty());
}

// Unlinking a set makes the emitters of every loaded system definition look their fragment up
// again; it keeps its own slot pair.
TEST(ParticleFragmentSet, UnlinkMakesLoadedSystemsEmittersForgetTheirFragment)
{
    std::vector<SParticleFragment> afrag = {{nullptr, nullptr, 0, 1, 0xF1A6'0000'0000'0003ull, nullptr, 0}};
    SFragmentSet set(&afrag);
    SEmitter e0(0, 1), e1(0, 1), eUnloaded(0, 1);
    std::vector<SParticleEmitterNewData *> apemitter = {&e0, nullptr, &e1}, apemitterUnloaded = {&eUnloaded};
    SSystem sys(&apemitter), sysUnloaded(&apemitterUnloaded);
    SDefinitionNode::LinkIntoTypeList(&sys);

    RunHook(&set, kslotActivate);
    for (SEmitter *p : {&e0, &e1, &eUnloaded})
        p->m_pfragCached = &afrag[0];
    set.m_iSlot = 3;
    g_particlemgr.m_fDefinitionsChanged = false;
    RunHook(&set, kslotDeactivate);
    EXPECT_EQ(e0.m_pfragCached, nullptr);
    EXPECT_EQ(e1.m_pfragCached, nullptr);
    EXPECT_EQ(eUnloaded.m_pfragCached, &afrag[0]);
    EXPECT_TRUE(g_particlemgr.m_fDefinitionsChanged);
    EXPECT_EQ(set.m_iSlot, 3);
    SDefinitionNode::Unlink(&sys);
}

// A system definition's unlink takes it out of its class's list, deletes the instances still
// registered (a walk standing on one moves off the list, a system's weak reference to one reads
// null) and makes its emitters forget their fragment; its system objects stay registered.
TEST(ParticleSystemData, UnlinkDeletesInstancesAndForgetsFragments)
{
    SParticleFragment frag = {};
    SEmitter emitter(0, 1);
    emitter.m_pfragCached = &frag;
    std::vector<SParticleEmitterNewData *> apemitter = {&emitter};
    SSystem sys(&apemitter);
    SDefinitionNode::LinkIntoTypeList(&sys);
    const SClassRecord &recSystem = g_aclassrec[kcidParticleSystemNew];
    auto *psystem = static_cast<CParticleSystemNew *>(recSystem.m_pfnCreate(nullptr));
    CParticleSystemInstance *pinstOwned = psystem->PBindInstance(&sys);
    ASSERT_NE(pinstOwned, nullptr);
    CParticleSystemInstance *apinst[2] = {new CParticleSystemInstance(nullptr, &sys),
                                          new CParticleSystemInstance(nullptr, &sys)};
    SParticleDefLink alinkSys[2];
    for (SParticleDefLink &link : alinkSys)
        sys.m_listSystem.Append(&link);
    SListCursor cur;
    SParticleSystemNewData::s_curchainInstance.Push(&cur, &apinst[0]->m_link.m_pNext, false);

    RunHook(&sys, kslotUnlink);
    SParticleSystemNewData::s_curchainInstance.Pop(&cur);
    const SDefinitionList *plist = g_worldmgr.PDefinitionListOfType(kcidParticleSystemNewData);
    EXPECT_NE(plist->m_pdataFirst, &sys);
    EXPECT_EQ(sys.m_pdataNext, nullptr);
    EXPECT_EQ(sys.m_listInstance.m_pFirst, nullptr);
    EXPECT_EQ(sys.m_listInstance.m_pLast, nullptr);
    EXPECT_EQ(psystem->m_pinstance, nullptr) << "its instance died with the definition";
    EXPECT_EQ(cur.pvWord, &sys.m_listInstance.m_pFirst);
    EXPECT_EQ(sys.m_listSystem.m_pFirst, &alinkSys[0]);
    EXPECT_EQ(sys.m_listSystem.m_pLast, &alinkSys[1]);
    EXPECT_EQ(emitter.m_pfragCached, nullptr);
    sys.m_listSystem.UnlinkAll(&SParticleSystemNewData::s_curchainSystem);
    recSystem.m_pfnDestroy(psystem);
}

// A definition made by its factory deletes its instances when it is destroyed and leaves its
// system objects unregistered.
TEST(ParticleSystemData, DestroyFunctionDeletesInstancesAndUnregistersObjects)
{
    const SClassRecord &rec = g_aclassrec[kcidParticleSystemNewData];
    auto *psys = static_cast<SParticleSystemNewData *>(rec.m_pfnCreate(nullptr));
    ASSERT_NE(psys, nullptr);
    EXPECT_EQ(psys->m_cid, kcidParticleSystemNewData);
    CSlotHeap &heap = g_slotheapParticleSystemInstance;
    CParticleSystemInstance *pinst = new CParticleSystemInstance(nullptr, psys);
    ASSERT_NE(pinst, nullptr);
    EXPECT_GE(heap.IndexFromSlot(pinst), heap.m_iFirst) << "made in its pool";
    SParticleDefLink alinkSys[2];
    for (SParticleDefLink &link : alinkSys)
        psys->m_listSystem.Append(&link);
    rec.m_pfnDestroy(psys);
    for (const SParticleDefLink *plink : {&alinkSys[0], &alinkSys[1]}) {
        EXPECT_EQ(plink->m_pNext, nullptr);
        EXPECT_EQ(plink->m_pPrev, nullptr);
    }
    // The slot went back: the next record takes it again.
    SParticleSystemNewData sysAgain;
    CParticleSystemInstance *pinstAgain = new CParticleSystemInstance(nullptr, &sysAgain);
    EXPECT_EQ(pinstAgain, pinst);
    delete pinstAgain;
}

// An instance seeds its variable area behind the system constants, is range-managed unless an
// emitter draws with render kind 4 or 8, and a system keeps an instance that still has an owner
// but lets a detached one play out alone.
TEST(ParticleSystemInstance, ConstructionAndBinding)
{
    const uint8_t abVars[6] = {1, 2, 3, 4, 5, 6};
    SEmitter emitterPlain(0, 1), emitterScreen(4, 1);
    std::vector<SParticleEmitterNewData *> apemitterPlain = {&emitterPlain};
    std::vector<SParticleEmitterNewData *> apemitterScreen = {&emitterPlain, &emitterScreen};
    SSystem sysPlain(&apemitterPlain), sysScreen(&apemitterScreen);
    sysPlain.m_abVarInit = {abVars, 6};

    const SClassRecord &recSystem = g_aclassrec[kcidParticleSystemNew];
    auto *psystem = static_cast<CParticleSystemNew *>(recSystem.m_pfnCreate(nullptr));
    psystem->m_flCountRatio = 0.5f;
    CParticleSystemInstance *pinst = psystem->PBindInstance(&sysPlain);
    ASSERT_NE(pinst, nullptr);
    EXPECT_EQ(pinst->POwner(), psystem);
    EXPECT_EQ(pinst->m_fRangeManaged, 1);
    ASSERT_NE(pinst->PbVariables(), nullptr);
    EXPECT_EQ(std::memcmp(pinst->PbVariables(), abVars, 6), 0);
    EXPECT_EQ(static_cast<const uint8_t *>(pinst->m_constblock.m_pv)[0], 0);
    EXPECT_EQ(pinst->m_tickStart, CParticleSystemInstance::s_tickNever);
    EXPECT_EQ(psystem->PBindInstance(&sysPlain), pinst) << "an owned instance is kept";

    pinst->DetachFromOwner();
    EXPECT_EQ(pinst->POwner(), nullptr);
    EXPECT_FLOAT_EQ(pinst->m_flCountRatioDetached, 0.5f);
    EXPECT_FLOAT_EQ(pinst->m_zSortDetached, pinst->m_posDetached.z) << "no sort depth override";
    CParticleSystemInstance *pinstNew = psystem->PBindInstance(&sysScreen);
    ASSERT_NE(pinstNew, nullptr);
    EXPECT_NE(pinstNew, pinst);
    EXPECT_EQ(pinstNew->m_fRangeManaged, 0);
    EXPECT_EQ(sysPlain.m_listInstance.m_pFirst, &pinst->m_link) << "the detached one plays on";

    // The system goes first: its instance lives on, detached.
    recSystem.m_pfnDestroy(psystem);
    EXPECT_EQ(pinstNew->POwner(), nullptr);
    CParticleSystemInstance::DeleteAllOf(&sysScreen);
    CParticleSystemInstance::DeleteAllOf(&sysPlain);
    EXPECT_EQ(sysPlain.m_listInstance.m_pFirst, nullptr);
}

} // namespace
