#include "extern/standin/soundengine/soundengine.h"

#include "ne/core/utf.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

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
};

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
                   void *pvCookie)
{
    if (idEvent == 0 || !(gameobj == kgameobjGlobal || FIsGameObjRegistered(gameobj)))
        return 0;
    const uint32_t idPlaying = s_idPlayingNext++;
    MpPlaying()[idPlaying] = {idEvent, gameobj, grfCallback, pfn, pvCookie, -1};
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
        playing.pfn(CALLBACKK_EndOfEvent, idPlaying, playing.pvCookie);
}

} // namespace sndeng
