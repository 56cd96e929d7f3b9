#include "extern/standin/soundengine/soundengine.h"

#include "ne/core/utf.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sndeng {

constinit SPluginRegistration *g_pAKPluginList = nullptr;

namespace {

using SObjectId = std::pair<uint64_t, uint32_t>; // {game object, id}

std::map<SObjectId, float> &MpRtpc()
{
    static std::map<SObjectId, float> s_mp;
    return s_mp;
}

std::map<SObjectId, int32_t> &MpTrigger()
{
    static std::map<SObjectId, int32_t> s_mp;
    return s_mp;
}

struct SSwitch
{
    uint32_t idState;
    int32_t cSet;
};

std::map<SObjectId, SSwitch> &MpSwitch()
{
    static std::map<SObjectId, SSwitch> s_mp;
    return s_mp;
}

std::set<uint64_t> &SetGameObj()
{
    static std::set<uint64_t> s_set;
    return s_set;
}

std::map<uint64_t, SSoundTransform> &MpPosition()
{
    static std::map<uint64_t, SSoundTransform> s_mp;
    return s_mp;
}

struct SBank
{
    const void *pvData;
    uint32_t cbData;
};

std::map<uint32_t, SBank> &MpBank()
{
    static std::map<uint32_t, SBank> s_mp;
    return s_mp;
}

struct SPlaying
{
    uint32_t idEvent;
    uint64_t gameobj;
    uint32_t grfCallback;
    PfnEventCallback pfn;
    void *pvCookie;
    int32_t msFade = -1;
    int32_t msPosition = 0;
    std::vector<std::pair<uint32_t, std::u16string>> aexternal; // {cookie, file}
};

// What a game object was last given besides parameters: several positions, occlusion, aux sends.
struct SObjectState
{
    std::vector<SSoundTransform> atransform;
    int32_t typeMulti = -1;
    int32_t cMultiSet = 0;
    float occlusion = -1.0f;
    int32_t cOcclusionSet = 0;
    std::vector<SObstructionOcclusion> aocclusion;
    std::vector<SAuxSendValue> aauxsend;
    int32_t cPositionSet = 0;
};

std::map<uint64_t, SObjectState> &MpObjectState()
{
    static std::map<uint64_t, SObjectState> s_mp;
    return s_mp;
}

std::map<uint32_t, SPlaying> &MpPlaying()
{
    static std::map<uint32_t, SPlaying> s_mp;
    return s_mp;
}

std::map<SObjectId, int32_t> &MpEventPosted()
{
    static std::map<SObjectId, int32_t> s_mp;
    return s_mp;
}

uint32_t s_idPlayingNext = 1;
uint16_t s_cVoiceMax = 0;
int32_t s_cVoiceMaxSet = 0;

} // namespace

void *CCountingAlloc::Malloc(size_t cb)
{
    if (cFailNext > 0) {
        --cFailNext;
        return nullptr;
    }
    void *pv = std::malloc(cb);
    cLive += pv != nullptr;
    return pv;
}

void CCountingAlloc::Free(void *pv)
{
    if (!pv)
        return;
    --cLive;
    std::free(pv);
}

void *CCountingAlloc::MallocAligned(size_t cb, size_t cbAlign)
{
    if (cFailNext > 0) {
        --cFailNext;
        return nullptr;
    }
    void *pv = std::aligned_alloc(cbAlign, (cb + cbAlign - 1) / cbAlign * cbAlign);
    cLive += pv != nullptr;
    return pv;
}

void CCountingAlloc::FreeAligned(void *pv)
{
    Free(pv);
}

CPluginRegistrar::CPluginRegistrar(SPluginRegistration *preg)
{
    preg->pNext = g_pAKPluginList;
    g_pAKPluginList = preg;
}

SPluginRegistration *PFindPlugin(int32_t type, uint32_t company, uint32_t plugin)
{
    for (SPluginRegistration *preg = g_pAKPluginList; preg; preg = preg->pNext)
        if (preg->type == type && preg->company == company && preg->plugin == plugin)
            return preg;
    return nullptr;
}

uint32_t GetIDFromString(const char16_t *pwsz)
{
    std::string str;
    if (pwsz) {
        str.resize(Utf8FromUtf16(kcchUtfNulTerminated, pwsz, 0, nullptr) + 1);
        str.resize(Utf8FromUtf16(kcchUtfNulTerminated, pwsz, str.size(), str.data()));
    }
    uint32_t hash = 0x811c9dc5;
    for (unsigned char b : str) {
        if (b >= 'A' && b <= 'Z')
            b = uint8_t(b - 'A' + 'a');
        hash = (hash * 16777619u) ^ b;
    }
    return hash;
}

int32_t PostTrigger(uint32_t idTrigger, uint64_t gameobj)
{
    if (idTrigger == 0)
        return kResultInvalidParameter;
    ++MpTrigger()[{gameobj, idTrigger}];
    return kResultSuccess;
}

int32_t SetRTPCValue(uint32_t idRtpc, float value, uint64_t gameobj)
{
    if (idRtpc == 0)
        return kResultInvalidParameter;
    MpRtpc()[{gameobj, idRtpc}] = value;
    return kResultSuccess;
}

int32_t ResetRTPCValue(uint32_t idRtpc, uint64_t gameobj)
{
    if (idRtpc == 0)
        return kResultInvalidParameter;
    MpRtpc().erase({gameobj, idRtpc});
    return kResultSuccess;
}

bool FGetRTPCValue(uint32_t idRtpc, uint64_t gameobj, float *pvalue)
{
    const auto it = MpRtpc().find({gameobj, idRtpc});
    if (it == MpRtpc().end())
        return false;
    *pvalue = it->second;
    return true;
}

int32_t CTriggerPosted(uint32_t idTrigger, uint64_t gameobj)
{
    const auto it = MpTrigger().find({gameobj, idTrigger});
    return it == MpTrigger().end() ? 0 : it->second;
}

int32_t RegisterGameObj(uint64_t gameobj, const char *)
{
    if (gameobj == kgameobjGlobal)
        return kResultInvalidParameter;
    SetGameObj().insert(gameobj);
    return kResultSuccess;
}

int32_t UnregisterGameObj(uint64_t gameobj)
{
    if (SetGameObj().erase(gameobj) == 0)
        return kResultFail;
    // What was set on the object goes with it.
    std::erase_if(MpRtpc(), [gameobj](const auto &entry) { return entry.first.first == gameobj; });
    std::erase_if(MpSwitch(), [gameobj](const auto &entry) { return entry.first.first == gameobj; });
    MpPosition().erase(gameobj);
    MpObjectState().erase(gameobj);
    return kResultSuccess;
}

bool FIsGameObjRegistered(uint64_t gameobj)
{
    return SetGameObj().contains(gameobj);
}

int32_t SetSwitch(uint32_t idGroup, uint32_t idState, uint64_t gameobj)
{
    if (idGroup == 0)
        return kResultInvalidParameter;
    SSwitch &sw = MpSwitch()[{gameobj, idGroup}];
    sw.idState = idState;
    ++sw.cSet;
    return kResultSuccess;
}

int32_t SetPosition(uint64_t gameobj, const SSoundTransform &transform)
{
    MpPosition()[gameobj] = transform;
    ++MpObjectState()[gameobj].cPositionSet;
    return kResultSuccess;
}

uint32_t SwitchState(uint32_t idGroup, uint64_t gameobj)
{
    const auto it = MpSwitch().find({gameobj, idGroup});
    return it == MpSwitch().end() ? 0 : it->second.idState;
}

int32_t CSwitchSet(uint32_t idGroup, uint64_t gameobj)
{
    const auto it = MpSwitch().find({gameobj, idGroup});
    return it == MpSwitch().end() ? 0 : it->second.cSet;
}

bool FGetPosition(uint64_t gameobj, SSoundTransform *ptransform)
{
    const auto it = MpPosition().find(gameobj);
    if (it == MpPosition().end())
        return false;
    *ptransform = it->second;
    return true;
}

int32_t LoadBankMemoryView(const void *pvData, uint32_t cbData, uint32_t *pidBank)
{
    if (!pvData || cbData == 0 || !pidBank)
        return kResultInvalidParameter;
    for (const auto &[id, bank] : MpBank()) {
        if (bank.pvData == pvData)
            return kResultFail;
    }
    static uint32_t s_idLast = 0;
    const uint32_t id = ++s_idLast;
    MpBank()[id] = {pvData, cbData};
    *pidBank = id;
    return kResultSuccess;
}

int32_t UnloadBank(uint32_t idBank, const void *pvData)
{
    const auto it = MpBank().find(idBank);
    if (it == MpBank().end() || it->second.pvData != pvData)
        return kResultFail;
    MpBank().erase(it);
    return kResultSuccess;
}

int CBankLoaded()
{
    return int(MpBank().size());
}

uint32_t PostEvent(uint32_t idEvent, uint64_t gameobj, uint32_t grfCallback, PfnEventCallback pfn,
                   void *pvCookie, uint32_t cExternal, const SExternalSource *aexternal)
{
    if (idEvent == 0 || !(gameobj == kgameobjGlobal || FIsGameObjRegistered(gameobj)))
        return 0;
    if (cExternal > 0 && !aexternal)
        return 0;
    const uint32_t idPlaying = s_idPlayingNext++;
    SPlaying &playing = MpPlaying()[idPlaying];
    playing = {idEvent, gameobj, grfCallback, pfn, pvCookie, -1, 0, {}};
    for (uint32_t i = 0; i < cExternal; ++i)
        playing.aexternal.emplace_back(aexternal[i].cookie,
                                       aexternal[i].pwszFile ? std::u16string(aexternal[i].pwszFile) : u"");
    ++MpEventPosted()[{gameobj, idEvent}];
    return idPlaying;
}

int32_t ExecuteActionOnEvent(uint32_t idEvent, int32_t action, uint64_t gameobj, int32_t msFade, int32_t,
                             uint32_t idPlaying)
{
    const auto it = MpPlaying().find(idPlaying);
    if (action != EVENTACTION_Stop || it == MpPlaying().end() || it->second.idEvent != idEvent ||
        it->second.gameobj != gameobj || msFade < 0)
        return kResultInvalidParameter;
    it->second.msFade = msFade;
    return kResultSuccess;
}

int32_t MsFadeAsked(uint32_t idPlaying)
{
    const auto it = MpPlaying().find(idPlaying);
    return it == MpPlaying().end() ? -1 : it->second.msFade;
}

void StopPlayingID(uint32_t idPlaying)
{
    MpPlaying().erase(idPlaying);
}

void CancelEventCallback(uint32_t idPlaying)
{
    const auto it = MpPlaying().find(idPlaying);
    if (it != MpPlaying().end())
        it->second.pfn = nullptr;
}

bool FIsPlaying(uint32_t idPlaying)
{
    return MpPlaying().contains(idPlaying);
}

int32_t CEventPosted(uint32_t idEvent, uint64_t gameobj)
{
    const auto it = MpEventPosted().find({gameobj, idEvent});
    return it == MpEventPosted().end() ? 0 : it->second;
}

void EndEvent(uint32_t idPlaying)
{
    const auto it = MpPlaying().find(idPlaying);
    if (it == MpPlaying().end())
        return;
    const SPlaying playing = it->second;
    MpPlaying().erase(it);
    if (playing.pfn && (playing.grfCallback & kCallbackEndOfEvent))
        playing.pfn(CALLBACKK_EndOfEvent, idPlaying, playing.pvCookie, nullptr);
}

void ReachMarker(uint32_t idPlaying, const char *pszLabel)
{
    const auto it = MpPlaying().find(idPlaying);
    if (it != MpPlaying().end() && it->second.pfn && (it->second.grfCallback & kCallbackMarker))
        it->second.pfn(CALLBACKK_Marker, idPlaying, it->second.pvCookie, pszLabel);
}

int32_t SeekOnEvent(uint32_t idEvent, uint64_t gameobj, int32_t ms, bool, uint32_t idPlaying)
{
    int32_t result = kResultFail;
    for (auto &[id, playing] : MpPlaying()) {
        if ((idPlaying == 0 || id == idPlaying) && playing.idEvent == idEvent && playing.gameobj == gameobj &&
            (playing.grfCallback & kCallbackEnableGetSourcePlayPosition) && ms >= 0) {
            playing.msPosition = ms;
            result = kResultSuccess;
        }
    }
    return result;
}

int32_t GetSourcePlayPosition(uint32_t idPlaying, int32_t *pms, bool)
{
    const auto it = MpPlaying().find(idPlaying);
    if (!pms || it == MpPlaying().end() || !(it->second.grfCallback & kCallbackEnableGetSourcePlayPosition))
        return kResultFail;
    *pms = it->second.msPosition;
    return kResultSuccess;
}

int32_t GetSourcePlayPositions(uint32_t idPlaying, SSourcePosition *asource, uint32_t *pc, bool)
{
    const auto it = MpPlaying().find(idPlaying);
    if (!pc || it == MpPlaying().end() || !(it->second.grfCallback & kCallbackEnableGetSourcePlayPosition))
        return kResultFail;
    // Each external source is one source; an event without any has its own one.
    const SPlaying &playing = it->second;
    const uint32_t cSource = playing.aexternal.empty() ? 1 : uint32_t(playing.aexternal.size());
    for (uint32_t i = 0; asource && i < cSource && i < *pc; ++i) {
        const uint32_t idMedia = playing.aexternal.empty() ? playing.idEvent : playing.aexternal[i].first;
        asource[i] = {i + 1, idMedia, playing.msPosition};
    }
    *pc = cSource;
    return kResultSuccess;
}

void SetSourcePlayPosition(uint32_t idPlaying, int32_t ms)
{
    const auto it = MpPlaying().find(idPlaying);
    if (it != MpPlaying().end())
        it->second.msPosition = ms;
}

int32_t CExternalSource(uint32_t idPlaying)
{
    const auto it = MpPlaying().find(idPlaying);
    return it == MpPlaying().end() ? 0 : int32_t(it->second.aexternal.size());
}

std::u16string ExternalSourceFile(uint32_t idPlaying, int32_t i)
{
    const auto it = MpPlaying().find(idPlaying);
    if (it == MpPlaying().end() || i < 0 || size_t(i) >= it->second.aexternal.size())
        return {};
    return it->second.aexternal[size_t(i)].second;
}

uint32_t GrfCallbackPosted(uint32_t idPlaying)
{
    const auto it = MpPlaying().find(idPlaying);
    return it == MpPlaying().end() ? 0 : it->second.grfCallback;
}

uint32_t IdPlayingLast()
{
    return s_idPlayingNext - 1;
}

int32_t SetMultiplePositions(uint64_t gameobj, const SSoundTransform *atransform, uint16_t c, int32_t type)
{
    if (!FIsGameObjRegistered(gameobj) || (c > 0 && !atransform))
        return kResultInvalidParameter;
    SObjectState &state = MpObjectState()[gameobj];
    state.atransform.assign(atransform, atransform + c);
    state.typeMulti = type;
    ++state.cMultiSet;
    return kResultSuccess;
}

int32_t SetObjectObstructionAndOcclusion(uint64_t gameobj, uint64_t, float, float occlusion)
{
    if (!FIsGameObjRegistered(gameobj))
        return kResultInvalidParameter;
    SObjectState &state = MpObjectState()[gameobj];
    state.occlusion = occlusion;
    ++state.cOcclusionSet;
    return kResultSuccess;
}

int32_t SetMultipleObstructionAndOcclusion(uint64_t gameobj, uint64_t, const SObstructionOcclusion *avalue,
                                           uint32_t c)
{
    if (!FIsGameObjRegistered(gameobj) || (c > 0 && !avalue))
        return kResultInvalidParameter;
    SObjectState &state = MpObjectState()[gameobj];
    state.aocclusion.assign(avalue, avalue + c);
    ++state.cOcclusionSet;
    return kResultSuccess;
}

int32_t SetGameObjectAuxSendValues(uint64_t gameobj, const SAuxSendValue *avalue, uint32_t c)
{
    if (!FIsGameObjRegistered(gameobj) || (c > 0 && !avalue))
        return kResultInvalidParameter;
    MpObjectState()[gameobj].aauxsend.assign(avalue, avalue + c);
    return kResultSuccess;
}

int32_t StopAll(uint64_t gameobj)
{
    std::erase_if(MpPlaying(), [gameobj](const auto &entry) { return entry.second.gameobj == gameobj; });
    return kResultSuccess;
}

namespace {

const SObjectState *PObjectState(uint64_t gameobj)
{
    const auto it = MpObjectState().find(gameobj);
    return it == MpObjectState().end() ? nullptr : &it->second;
}

} // namespace

int32_t MultiPositionType(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->typeMulti : -1;
}

int32_t CMultiplePositionsSet(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->cMultiSet : 0;
}

std::vector<SSoundTransform> MultiplePositions(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->atransform : std::vector<SSoundTransform>{};
}

float OcclusionSet(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->occlusion : -1.0f;
}

int32_t COcclusionSet(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->cOcclusionSet : 0;
}

std::vector<SObstructionOcclusion> MultipleOcclusion(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->aocclusion : std::vector<SObstructionOcclusion>{};
}

std::vector<SAuxSendValue> AuxSends(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->aauxsend : std::vector<SAuxSendValue>{};
}

int32_t CPositionSet(uint64_t gameobj)
{
    const SObjectState *pstate = PObjectState(gameobj);
    return pstate ? pstate->cPositionSet : 0;
}

int32_t SetMaxNumVoicesLimit(uint16_t cVoiceMax)
{
    s_cVoiceMax = cVoiceMax;
    ++s_cVoiceMaxSet;
    return kResultSuccess;
}

uint16_t MaxNumVoicesLimit()
{
    return s_cVoiceMax;
}

int32_t CMaxNumVoicesLimitSet()
{
    return s_cVoiceMaxSet;
}

} // namespace sndeng
