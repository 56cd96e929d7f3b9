#include "ne/object/flavordata.h"

#include "ne/character/step.h"
#include "ne/core/hashname.h"
#include "ne/core/random.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicesymbol.h"

#include <cstring>

QM_DEFINE_DATA_FACTORY(SFlavorData, kcidFlavorData)

namespace {

constexpr uint32_t kseedFlavorRandom = 47;
constexpr int32_t kiCallbackOnFlavor = 1; // "__OnFlavor"
constexpr int32_t kparamkFlavorA = 9;
constexpr int32_t kparamkFlavorB = 10;

// The seeded scope's generator, made once; main thread.
struct SSeededRandom
{
    CRand rand{kseedFlavorRandom};
    int cOpen = 0;
};

SSeededRandom &SeededRandom()
{
    static SSeededRandom s_seeded;
    return s_seeded;
}

// "__OnFlavor" of the script class on a temporary environment of the object: it runs now, and
// a call that waits is aborted rather than left behind the flavor. A class that answers
// callbacks through its host function is called there when its script has no such Proc.
void RunFlavorScript(const SpliceClass *pclass, CSo *pso)
{
    CSpliceEnv *penv = PSpliceEnvNew(pclass, pso, nullptr);
    if (!penv)
        return;
    const SSpliceCallbackEntry *pentry = PSpliceCallbackEntry(kiCallbackOnFlavor);
    const uint8_t *pbProc = PSpliceSymbolFind(penv, pentry->hashName, kVarkProc);
    CSpliceThread *pthread = pbProc ? PSpliceThreadNew() : nullptr;
    if (pthread) {
        CLambda lam;
        std::memcpy(&lam, pbProc, sizeof(lam));
        pthread->AddRef();
        pthread->SetSelf(pso);
        pthread->BeginCall(lam, 0, pentry->psig, nullptr, nullptr, 2);
        if (pthread->m_runState != kSpliceRunDead)
            pthread->Abort();
        pthread->Release();
    } else if (!pbProc && pclass->m_pfnCallback) {
        pclass->m_pfnCallback(pso, kiCallbackOnFlavor, pentry->psig->m_cParam, nullptr, nullptr);
    }
    ReleaseSpliceEnv(penv);
}

} // namespace

void BeginSeededRandom(uint32_t seed)
{
    SSeededRandom &seeded = SeededRandom();
    seeded.rand.Seed(seed);
    ++seeded.cOpen;
}

void EndSeededRandom()
{
    SSeededRandom &seeded = SeededRandom();
    if (seeded.cOpen > 0)
        --seeded.cOpen;
}

bool FSeededRandomOpen()
{
    return SeededRandom().cOpen > 0;
}

uint32_t FlavorRandomU32()
{
    SSeededRandom &seeded = SeededRandom();
    return seeded.cOpen > 0 ? seeded.rand.NextU32() : IsaacGlobal().NextU32();
}

const SFlavorPattern *SFlavorPick::PFind(float x) const
{
    for (int32_t i = 0; i < m_c; ++i) {
        if (!(m_a[i].m_threshold < x))
            return &m_a[i];
    }
    return nullptr;
}

SFlavorData::SFlavorData() : m_hashFamily(uint64_t(HashName("default"))) {}

void SFlavorData::Reroll(SLoadable *pload)
{
    auto *pflavor = static_cast<SFlavorData *>(pload);
    for (int32_t i = 0; i < pflavor->m_cslot; ++i) {
        SFlavorSlot &slot = pflavor->m_aslot[i];
        if ((slot.m_mode == 2 || slot.m_mode == 3) && slot.m_cOption > 0)
            slot.m_bCounter = uint8_t(IsaacGlobal().NextU32() % uint32_t(slot.m_cOption));
    }
    for (int32_t itable = 0; itable < pflavor->m_cpattern; ++itable) {
        const SFlavorPatternTable &table = pflavor->m_apattern[itable];
        for (int32_t igroup = 0; igroup < table.m_cgroup; ++igroup) {
            SFlavorOptionGroup &group = table.m_agroup[igroup];
            if (group.m_cid > 0)
                group.m_counter = uint8_t(IsaacGlobal().NextU32() % uint32_t(group.m_cid));
        }
    }
}

void SFlavorData::Apply(CSo *pso) const
{
    if (!pso || !FClassIdIsA(pso->ClassId(), m_cidFilter))
        return;
    pso->ApplyMaterialParams(m_amaterialparam, m_cmaterialparam);
    pso->ApplyShaderParams(m_ashaderparam, m_cshaderparam);
    if (m_pscript) {
        if (m_pscript->m_pfnDispatch)
            m_pscript->m_pfnDispatch(pso);
        if (m_pscript->m_pclass)
            RunFlavorScript(m_pscript->m_pclass, pso);
    }
    if (FClassIdIsA(pso->ClassId(), kcidStep)) {
        auto *pstep = static_cast<CStep *>(pso);
        for (int i = 0; i < 2; ++i) {
            if (m_anCharacter[i] != 0)
                pstep->m_anFlavorValue[i] = m_anCharacter[i];
        }
    }
    if (m_aqwModelParam[0] != -1)
        pso->SetModelParam(-1, kparamkFlavorA, &m_aqwModelParam[0]);
    if (m_aqwModelParam[1] != -1)
        pso->SetModelParam(-1, kparamkFlavorB, &m_aqwModelParam[1]);
}
