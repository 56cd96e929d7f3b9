#include "ne/render/renderitemjobs.h"

#include <cstring>

namespace {

// The one operation of a technique holder's table: nothing.
void HolderNop(void *) {}
constexpr void (*kapfnHolder[1])(void *) = {HolderNop};

constexpr int32_t kstateJobSlotEmpty = -1;

void InitHolder(STechniqueHolder *pholder, uint64_t hash)
{
    pholder->pvtable = kapfnHolder;
    InitHashRef(&pholder->ref, hash);
}

void InitIndexed(SIndexedTechniqueRef *pref, uint64_t hash, int32_t index)
{
    InitHashRef(&pref->ref, hash);
    pref->index = index;
}

} // namespace

CRenderItemJobs::CRenderItemJobs()
{
    InitHashRef(&m_tech0, 0xa307769445909d46);
    InitHashRef(&m_tech1, 0x4b7e5e67d1e3a100);
    InitIndexed(&m_techIdx0, 0xb2b484a14b1f1619, 0);
    InitIndexed(&m_techIdx1, 0x1d7cabbbb57bba5c, 1);
    InitHashRef(&m_tech2, 0xbd4b308671974a04);
    InitIndexed(&m_techIdx2, 0x2c35fbbdbc6a36, 0);
    InitIndexed(&m_techIdx3, 0x9a227de1d653b2ca, 1);
    InitIndexed(&m_techIdx4, 0xb1dd147413be0ae9, 2);
    InitHashRef(&m_tech3, 0xbf8c69b906d23fe7);
    InitHashRef(&m_tech4, 0xba3540090aafdfc);
    InitHashRef(&m_tech5, 0x48f374dce50de56b);
    InitHolder(&m_holder0, 0xebec12c60172adb);
    InitHolder(&m_holder1, 0xaf2de79bc8fa1aea);
    InitHolder(&m_holder2, 0x8f1f8140b664e445);
    InitHolder(&m_holder3, 0xab5e8d22c857c914);
    InitHashRef(&m_tech6, 0xed7cbe90c32d480d);

    for (auto &ab : m_actx) {
        std::memset(ab, 0, sizeof(ab));
        InitEngineCommandContext(ab);
    }
    m_batch.m_batch.Init();
    for (SJob &job : m_batch.m_ajob)
        job = {kstateJobSlotEmpty, nullptr, nullptr};
}

CRenderItemJobs::~CRenderItemJobs()
{
    for (int i = 0; i < s_cJob; ++i)
        PContext(i)->~CCommandContext();
}

CRenderItemJobs g_renderItemJobs;
