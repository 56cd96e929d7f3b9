#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the sound engine's plug-in interface on a headless host: the list of plug-in
// registrations the program links before main, the plug-in allocator, the output sink's
// interface with its buffers and formats, and the name-to-id function. The engine itself stays
// silent; an output that uses a sink drives it through these interfaces (tests do it by hand).
namespace sndeng {

// Result codes.
constexpr int32_t kResultSuccess = 1;
constexpr int32_t kResultFail = 2;
constexpr int32_t kResultInvalidParameter = 31;
constexpr int32_t kResultInsufficientMemory = 52;

constexpr int32_t kPluginTypeSink = 7;

// Packed channel configuration: count in bits 0-7, type in bits 8-11 (1 standard), speaker mask
// from bit 12.
constexpr uint32_t kChannelConfigTypeStandard = 1;
constexpr uint32_t ChannelConfig(uint32_t cChannel, uint32_t type, uint32_t mask)
{
    return (cChannel & 0xff) | ((type & 0xf) << 8) | (mask << 12);
}
constexpr uint32_t kChannelConfigStereo = ChannelConfig(2, kChannelConfigTypeStandard, 0x3);
constexpr uint32_t ChannelCount(uint32_t config)
{
    return config & 0xff;
}

// Memory of the plug-ins.
class IPluginMemAlloc
{
public:
    virtual void *Malloc(size_t cb) = 0;
    virtual void Free(void *pv) = 0;
    virtual void *MallocAligned(size_t cb, size_t cbAlign) = 0;
    virtual void FreeAligned(void *pv) = 0;

protected:
    ~IPluginMemAlloc() = default;
};

// The engine's allocator: counts live blocks; a test may make the next allocations fail.
class CCountingAlloc final : public IPluginMemAlloc
{
public:
    void *Malloc(size_t cb) override;
    void Free(void *pv) override;
    void *MallocAligned(size_t cb, size_t cbAlign) override;
    void FreeAligned(void *pv) override;

    int cLive = 0;
    int cFailNext = 0; // allocations still to refuse
};

struct SAudioFormat
{
    uint32_t sampleRate;
    uint32_t channelConfig;
};

// Planar float samples: channel i starts at i * cMaxFrames.
struct SAudioBuffer
{
    float *pData;
    uint32_t channelConfig;
    uint16_t cValidFrames;
    uint16_t cMaxFrames;

    float *PChannel(uint32_t i) const { return pData + size_t(i) * cMaxFrames; }
};

struct SPluginInfo
{
    int32_t type;
    uint32_t buildVersion;
};

class ISinkContext
{
protected:
    ~ISinkContext() = default;
};

class IPluginParam
{
public:
    virtual ~IPluginParam() = default;
    virtual int32_t SetParam(uint16_t id, const void *pv, uint32_t cb) = 0;
    virtual IPluginParam *Clone(IPluginMemAlloc *palloc) = 0;
    virtual int32_t Init(IPluginMemAlloc *palloc, const void *pvBlock, uint32_t cb) = 0;
    virtual int32_t Term(IPluginMemAlloc *palloc) = 0;
    virtual int32_t SetParamsBlock(const void *pvBlock, uint32_t cb) = 0;
};

// An output sink, in the engine's slot order.
class ISinkPlugin
{
public:
    virtual ~ISinkPlugin() = default;
    virtual int32_t Term(IPluginMemAlloc *palloc) = 0;
    virtual int32_t Reset() = 0;
    virtual int32_t GetPluginInfo(SPluginInfo *pinfo) = 0;
    virtual bool FSupportMediaRelocation() const = 0;
    virtual int32_t RelocateMedia(uint8_t *pbNew, uint8_t *pbOld) = 0;
    virtual int32_t Init(IPluginMemAlloc *palloc, ISinkContext *pctx, IPluginParam *pparams,
                         SAudioFormat *pformat) = 0;
    virtual int32_t FramesNeeded(uint32_t *pcFrames) = 0;
    virtual void Consume(SAudioBuffer *pbuffer, float gainBegin, float gainEnd) = 0;
    virtual void EndFrame() = 0;
    virtual bool FIsStarved() = 0;
    virtual void ResetStarvation() = 0;
};

using PfnCreatePlugin = void *(*)(IPluginMemAlloc *palloc);

// One plug-in the engine can create; linked at the head of g_pAKPluginList before main.
struct SPluginRegistration
{
    int32_t type;
    uint32_t company;
    uint32_t plugin;
    PfnCreatePlugin pfnCreate;
    PfnCreatePlugin pfnCreateParams;
    SPluginRegistration *pNext;
};

extern SPluginRegistration *g_pAKPluginList;

// Links a registration at the head of the list (a static object's constructor).
class CPluginRegistrar
{
public:
    explicit CPluginRegistrar(SPluginRegistration *preg);
};

// The registration of (type, company, plug-in), null when none.
SPluginRegistration *PFindPlugin(int32_t type, uint32_t company, uint32_t plugin);

// The id of a name: FNV-1 over the name's UTF-8 bytes, ASCII capitals lower-cased.
uint32_t GetIDFromString(const char16_t *pwsz);

// Game objects and what the sound layer sets on them. Nothing is heard: the engine keeps each
// game parameter's value per game object and counts the triggers posted, so that a caller can
// read back what it was given. Id 0 names nothing and is refused.
constexpr uint64_t kgameobjGlobal = ~uint64_t(0); // the parameters of every game object

int32_t PostTrigger(uint32_t idTrigger, uint64_t gameobj);
int32_t SetRTPCValue(uint32_t idRtpc, float value, uint64_t gameobj);
// Back to the parameter's default: the object holds no value of its own any more.
int32_t ResetRTPCValue(uint32_t idRtpc, uint64_t gameobj);

// Game objects other than the global one exist between their registration and unregistration.
int32_t RegisterGameObj(uint64_t gameobj, const char *pszName);
int32_t UnregisterGameObj(uint64_t gameobj);
bool FIsGameObjRegistered(uint64_t gameobj);
int32_t SetSwitch(uint32_t idGroup, uint32_t idState, uint64_t gameobj);

// Where a game object is heard from, in the sound engine's units and axes.
struct SSoundTransform
{
    float front[3];
    float top[3];
    float pos[3];
};
int32_t SetPosition(uint64_t gameobj, const SSoundTransform &transform);

// Read-back. False while the object holds no value of the parameter.
bool FGetRTPCValue(uint32_t idRtpc, uint64_t gameobj, float *pvalue);
int32_t CTriggerPosted(uint32_t idTrigger, uint64_t gameobj);
// The switch's state on the object, 0 when none was set; the times it was set.
uint32_t SwitchState(uint32_t idGroup, uint64_t gameobj);
int32_t CSwitchSet(uint32_t idGroup, uint64_t gameobj);
bool FGetPosition(uint64_t gameobj, SSoundTransform *ptransform);

// Events. A posted event plays until it is stopped or the engine ends it; an end reaches the
// poster's callback (when it asked for end reports) on the engine's side, here from EndEvent.
// Markers reach it likewise (when it asked for them), here from ReachMarker.
constexpr uint32_t kCallbackEndOfEvent = 0x1;
constexpr uint32_t kCallbackMarker = 0x4;
constexpr uint32_t kCallbackEnableGetSourcePlayPosition = 0x100000;
enum : int32_t
{
    CALLBACKK_EndOfEvent = 0,
    CALLBACKK_Marker = 1,
};
// The label is the marker's for a marker report, null otherwise.
using PfnEventCallback = void (*)(int32_t callbackk, uint32_t idPlaying, void *pvCookie, const char *pszLabel);
// A media file the event plays in place of the source named by the cookie.
struct SExternalSource
{
    uint32_t cookie;
    uint32_t codec;
    const char16_t *pwszFile;
};
// The playing id, 0 when refused (id 0, or a game object not registered).
uint32_t PostEvent(uint32_t idEvent, uint64_t gameobj, uint32_t grfCallback, PfnEventCallback pfn,
                   void *pvCookie, uint32_t cExternal = 0, const SExternalSource *aexternal = nullptr);
// Ends it at once, without an end report.
void StopPlayingID(uint32_t idPlaying);
// No further reports for it.
void CancelEventCallback(uint32_t idPlaying);
// An action on a playing event: stop fades it out over the time, then it ends without an end
// report; here the event plays on until stopped or ended, and the fade is kept for read-back.
enum : int32_t
{
    EVENTACTION_Stop = 0,
};
constexpr int32_t kCurveLinear = 4;
int32_t ExecuteActionOnEvent(uint32_t idEvent, int32_t action, uint64_t gameobj, int32_t msFade,
                             int32_t curve, uint32_t idPlaying);
// Moves a playing event of the game object to the time: kResultSuccess when it was moved (only
// plays posted with position tracking can be). Playing id 0 moves every play of the event there.
int32_t SeekOnEvent(uint32_t idEvent, uint64_t gameobj, int32_t ms, bool fSnapToMarker, uint32_t idPlaying);
// The play position in ms of a play posted with position tracking; kResultFail otherwise.
int32_t GetSourcePlayPosition(uint32_t idPlaying, int32_t *pms, bool fExtrapolate);
// The sources of such a play: up to *pc entries are written (none for a null array), *pc gets
// the number of sources.
struct SSourcePosition
{
    uint32_t idAudioNode;
    uint32_t idMedia; // an external source's cookie
    int32_t msTime;
};
int32_t GetSourcePlayPositions(uint32_t idPlaying, SSourcePosition *asource, uint32_t *pc, bool fExtrapolate);
// The fade asked for the playing id, -1 when none.
int32_t MsFadeAsked(uint32_t idPlaying);
// Read-back, and the engine's side: whether it still plays; ending it as its sound runs out,
// reaching a marker, advancing its sources; the external files it was given; the callback
// flags it was posted with.
bool FIsPlaying(uint32_t idPlaying);
int32_t CEventPosted(uint32_t idEvent, uint64_t gameobj);
void EndEvent(uint32_t idPlaying);
void ReachMarker(uint32_t idPlaying, const char *pszLabel);
void SetSourcePlayPosition(uint32_t idPlaying, int32_t ms);
int32_t CExternalSource(uint32_t idPlaying);
std::u16string ExternalSourceFile(uint32_t idPlaying, int32_t i);
uint32_t GrfCallbackPosted(uint32_t idPlaying);
// The last playing id posted (0 before any).
uint32_t IdPlayingLast();

// Where a game object is heard from by several points, and how much of it is occluded.
struct SObstructionOcclusion
{
    float obstruction;
    float occlusion;
};
int32_t SetMultiplePositions(uint64_t gameobj, const SSoundTransform *atransform, uint16_t c, int32_t type);
int32_t SetObjectObstructionAndOcclusion(uint64_t gameobj, uint64_t gameobjListener, float obstruction,
                                         float occlusion);
int32_t SetMultipleObstructionAndOcclusion(uint64_t gameobj, uint64_t gameobjListener,
                                           const SObstructionOcclusion *avalue, uint32_t c);
struct SAuxSendValue
{
    uint64_t gameobjListener;
    uint32_t idAuxBus;
    float level;
};
int32_t SetGameObjectAuxSendValues(uint64_t gameobj, const SAuxSendValue *avalue, uint32_t c);
// Stops every play on the game object, without end reports.
int32_t StopAll(uint64_t gameobj);
// Read-back: the positions last set together and their type (-1 none), and how many times;
// the occlusion last set (-1 none) and how many times; the aux sends last set.
int32_t MultiPositionType(uint64_t gameobj);
int32_t CMultiplePositionsSet(uint64_t gameobj);
std::vector<SSoundTransform> MultiplePositions(uint64_t gameobj);
float OcclusionSet(uint64_t gameobj);
int32_t COcclusionSet(uint64_t gameobj);
std::vector<SObstructionOcclusion> MultipleOcclusion(uint64_t gameobj);
std::vector<SAuxSendValue> AuxSends(uint64_t gameobj);
int32_t CPositionSet(uint64_t gameobj);

// The most voices the engine plays at once; read-back of the last limit given (0 none).
int32_t SetMaxNumVoicesLimit(uint16_t cVoiceMax);
uint16_t MaxNumVoicesLimit();
int32_t CMaxNumVoicesLimitSet();

// Banks loaded from memory the caller keeps until it unloads them. The stand-in reads nothing
// of a bank's contents: each load gets the next id, and a block already loaded is refused.
int32_t LoadBankMemoryView(const void *pvData, uint32_t cbData, uint32_t *pidBank);
// Refused unless the id names a loaded bank of that same block.
int32_t UnloadBank(uint32_t idBank, const void *pvData);
// Read-back: how many banks are loaded.
int CBankLoaded();

} // namespace sndeng
