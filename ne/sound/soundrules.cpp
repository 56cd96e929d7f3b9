#include "ne/sound/soundrules.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/frameclock.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"

#include <algorithm>
#include <cfloat>
#include <new>

CSoundRules *g_psoundrules = nullptr;

extern const uint32_t g_cbCSoundRules = sizeof(CSoundRules);

void *PvCreateCSoundRules(void *pvArena)
{
    return PvCreateBasic<CSoundRules>(pvArena);
}

void DestroyCSoundRules(void *pv)
{
    DeleteVirtualObject(pv);
}

QM_DEFINE_DATA_FACTORY(SSoundRulesData, kcidSoundRulesData)

namespace {

template <class T> int32_t CEntries(const SDataList<T> &list)
{
    return list.m_a && list.m_c > 0 ? list.m_c : 0;
}

template <class T> bool FListHas(const SDataList<T> &list, uint64_t hash)
{
    return std::find(list.begin(), list.end(), int64_t(hash)) != list.end();
}

const SSoundRulesData *PCurrentRulesData()
{
    return g_psoundrules ? g_psoundrules->PRulesData() : nullptr;
}

} // namespace

CSoundRules::~CSoundRules()
{
    if (g_psoundrules == this)
        g_psoundrules = nullptr;
    delete[] m_apinstMulti;
    delete[] m_apemitter;
}

const SSoundRulesData *CSoundRules::PRulesData() const
{
    return m_pdata && FClassIdIsA(m_pdata->m_cid, kcidSoundRulesData) ? static_cast<const SSoundRulesData *>(m_pdata)
                                                                        : nullptr;
}

void CSoundRules::InitFromDefinition(const SSpawnArgs *pargs)
{
    CLo::InitFromDefinition(pargs);
    const SSoundRulesData *pdata = PRulesData();
    if (!pdata)
        return;
    m_apinstMulti = new (std::nothrow) CSoundInstance *[size_t(CEntries(pdata->m_listmultipoint))]();
    m_apemitter = new (std::nothrow) CSoundEmitter *[size_t(CEntries(pdata->m_listemitter))]();
    m_cMulti = m_apinstMulti ? CEntries(pdata->m_listmultipoint) : 0;
    m_cEmitter = m_apemitter ? CEntries(pdata->m_listemitter) : 0;
}

void CSoundRules::OnAdd()
{
    CLo::OnAdd();
    if (g_psoundrules && g_psoundrules != this)
        g_psoundrules->RequestRemove();
    g_psoundrules = this;
}

void CSoundRules::OnRemove()
{
    CLo::OnRemove();
    for (int32_t i = 0; i < m_cMulti; ++i) {
        if (m_apinstMulti[i])
            m_apinstMulti[i]->Stop();
        m_apinstMulti[i] = nullptr;
    }
    for (int32_t i = 0; i < m_cEmitter; ++i) {
        CSoundEmitter *pemitter = m_apemitter[i];
        if (pemitter && pemitter->m_pinstHead) {
            sndeng::StopAll(pemitter->m_gameobj);
            for (CSoundInstance *pinst = pemitter->m_pinstHead; pinst; pinst = pinst->m_pinstNext)
                pinst->Finalise();
        }
        m_apemitter[i] = nullptr;
    }
    if (g_psoundrules == this)
        g_psoundrules = nullptr;
}

int32_t CSoundRules::IMultiPointSlot(uint64_t hashEvent) const
{
    const SSoundRulesData *pdata = PRulesData();
    if (!pdata)
        return -1;
    const auto &list = pdata->m_listmultipoint;
    const auto *p = std::lower_bound(list.begin(), list.end(), int64_t(hashEvent),
                                     [](const SSoundRulesData::SMultiPointEvent &e, int64_t h) {
                                         return e.m_hashEvent < h;
                                     });
    const int32_t i = int32_t(p - list.begin());
    return p != list.end() && p->m_hashEvent == int64_t(hashEvent) && i < m_cMulti ? i : -1;
}

int32_t CSoundRules::MultiPositionType(uint64_t hashEvent) const
{
    const int32_t i = IMultiPointSlot(hashEvent);
    if (i < 0)
        return 0;
    const int32_t itype = PRulesData()->m_listmultipoint.m_a[i].m_itype;
    return itype == 0 ? 1 : itype == 1 ? 2 : 0;
}

int32_t CSoundRules::IEmitterSlot(uint64_t idEmitter) const
{
    const SSoundRulesData *pdata = PRulesData();
    if (!pdata)
        return -1;
    const auto &list = pdata->m_listemitter;
    const int64_t *p = std::lower_bound(list.begin(), list.end(), int64_t(idEmitter));
    const int32_t i = int32_t(p - list.begin());
    return p != list.end() && *p == int64_t(idEmitter) && i < m_cEmitter ? i : -1;
}

bool CSoundRules::FNoOcclusionEvent(uint64_t hashEvent) const
{
    const SSoundRulesData *pdata = PRulesData();
    return pdata && FListHas(pdata->m_listnoocclusion, hashEvent);
}

bool CSoundRules::FHeroDistanceEvent(uint64_t hashEvent) const
{
    const SSoundRulesData *pdata = PRulesData();
    return pdata && FListHas(pdata->m_listherodistance, hashEvent);
}

bool CSoundRules::FClosingSpeedEvent(uint64_t hashEvent) const
{
    const SSoundRulesData *pdata = PRulesData();
    return pdata && FListHas(pdata->m_listclosingspeed, hashEvent);
}

void CSoundRules::ForgetMultiPointInstance(const CSoundInstance *pinst)
{
    for (int32_t i = 0; i < m_cMulti; ++i) {
        if (m_apinstMulti[i] == pinst)
            m_apinstMulti[i] = nullptr;
    }
}

void CSoundRules::ForgetEmitter(const CSoundEmitter *pemitter)
{
    for (int32_t i = 0; i < m_cEmitter; ++i) {
        if (m_apemitter[i] == pemitter)
            m_apemitter[i] = nullptr;
    }
}

int32_t SoundRulesMaskValue(int32_t grf)
{
    const SSoundRulesData *pdata = PCurrentRulesData();
    if (!pdata)
        return 0;
    for (const SSoundRulesData::SMaskValue &entry : pdata->m_listmask) {
        if (entry.m_grfMask & grf)
            return entry.m_value;
    }
    return 0;
}

namespace {

const SSoundRulesData::SKeyedRecord *PKeyedRecord(uint64_t key)
{
    const SSoundRulesData *pdata = PCurrentRulesData();
    if (!pdata)
        return nullptr;
    const auto &list = pdata->m_listkeyed;
    const auto *p = std::find_if(list.begin(), list.end(),
                                 [key](const SSoundRulesData::SKeyedRecord &r) { return r.m_key == int64_t(key); });
    return p != list.end() ? p : nullptr;
}

} // namespace

int64_t SoundRulesValueByHash(uint64_t key)
{
    const SSoundRulesData::SKeyedRecord *precord = PKeyedRecord(key);
    return precord ? precord->m_value : -1;
}

bool FindSoundRulesEntry(uint64_t key, int32_t *pnumber, float *pdistance)
{
    const SSoundRulesData::SKeyedRecord *precord = PKeyedRecord(key);
    *pnumber = precord ? precord->m_number : -1;
    *pdistance = precord ? precord->m_distance : FLT_MAX;
    return precord != nullptr;
}

CSoundEmitter *EmitterFromRulesId(uint64_t idEmitter)
{
    CSoundRules *prules = g_psoundrules;
    const int32_t i = prules ? prules->IEmitterSlot(idEmitter) : -1;
    if (i < 0)
        return nullptr;
    if (!prules->m_apemitter[i])
        prules->m_apemitter[i] = CSoundEmitter::PNew(EMITTERK_SoundRules, nullptr);
    return prules->m_apemitter[i];
}

CSoundInstance *MultiPointInstance(uint64_t hashEvent)
{
    CSoundRules *prules = g_psoundrules;
    const int32_t i = prules ? prules->IMultiPointSlot(hashEvent) : -1;
    if (i < 0)
        return nullptr;
    CSoundInstance *pinst = prules->m_apinstMulti[i];
    if (pinst && pinst->m_state != SOUNDINSTS_Created && pinst->m_state != SOUNDINSTS_Playing) {
        // Stopping, or already over while handles still hold it: the event starts again.
        pinst->Finalise();
        pinst->m_state = SOUNDINSTS_Created;
        pinst->m_tickRelease = pinst->m_tickStop = pinst->m_tickFade = pinst->m_tickFadeEnd = TICK_NEVER;
        pinst->m_tickPlayStart = TICK_NEVER;
        pinst->m_tickStart = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        pinst->m_secPlay = 0.0f;
        pinst->m_secSeek = -1.0f;
    }
    if (pinst)
        return pinst;
    CSoundEmitter *pemitter = CSoundEmitter::PNew(EMITTERK_MultiPoint, nullptr);
    if (!pemitter)
        return nullptr;
    pinst = CSoundInstance::PNew(pemitter, hashEvent);
    prules->m_apinstMulti[i] = pinst;
    return pinst;
}

CSoundEmitterPos *PositionOnRulesEmitter(uint64_t idEmitter, const SVec4 &pos)
{
    CSoundEmitter *pemitter = EmitterFromRulesId(idEmitter);
    CSoundEmitterPos *ppos = pemitter ? CSoundEmitterPos::PNew(pemitter, nullptr, -1, pos) : nullptr;
    if (ppos)
        ppos->AddRef();
    return ppos;
}
