#pragma once

#include <cstdint>
#include <vector>

class CSoundEmitterPos;
class CSoundInstance;

// The sound engine's fixed game objects, registered at start-up; emitters take the ids after them.
constexpr uint64_t kgameobjListener = 0;
constexpr uint64_t kgameobjPadListener = 1;
constexpr uint64_t kgameobjHaptics = 2;
constexpr uint64_t kgameobjAuxQuadDelay = 3;
constexpr uint64_t kgameobjEngine = 4; // "Engine": the global emitter's
constexpr uint64_t kgameobjFirstEmitter = 5;

// Emitter kinds.
enum : int32_t
{
    EMITTERK_Ordinary = 0,
    EMITTERK_MultiPoint = 1, // one shared instance heard from many positions
    EMITTERK_SoundRules = 2, // named by an id of the sound rules, shared
};

// One sound-engine game object, the positions it is heard from and the game parameters and
// switches cached for it, sent when changed. Emitters made with PNew come from the
// "CSoundEmitter" slot heap, sit in the global emitter list and are freed by the emitter update
// once nothing is left on them. Main thread.
class CSoundEmitter
{
public:
    explicit CSoundEmitter(uint64_t gameobj, int32_t emitterk = EMITTERK_Ordinary)
        : m_gameobj(gameobj), m_emitterk(emitterk)
    {
    }
    CSoundEmitter(const CSoundEmitter &) = delete;
    CSoundEmitter &operator=(const CSoundEmitter &) = delete;

    // A new emitter on the next game object, registered with the sound engine and put at the
    // head of the emitter list; null when the slot heap is exhausted.
    static CSoundEmitter *PNew(int32_t emitterk, const char *pszName);
    // The emitter update of every listed emitter: each instance runs its state and is freed once
    // finalised with no handle; positions nothing holds any more are freed; then emitters with
    // neither instances nor positions.
    static void UpdateAll();
    // The frame's sending: every emitter with both an instance and a position sends its cache.
    static void FlushAll();
    static CSoundEmitter *PFirst() { return s_pemitterHead; }

    // Caches the value: an entry within 0.001 of it is left alone, else it takes the value and
    // is marked to send; a new parameter is appended, marked to send.
    void SetRtpc(uint32_t idRtpc, float value);
    // The same by name hash (the compiled name table's id, else the sound-info table's);
    // unknown names do nothing.
    void SetRtpcByHash(uint64_t hashRtpc, float value);
    // At once on the game object, or cached to send (dirty when the state changed).
    void SetSwitch(uint32_t idGroup, uint32_t idState, bool fDeferred);
    // The same with both named by hash; unknown names do nothing.
    void SetSwitchByHashes(uint64_t hashGroup, uint64_t hashState, bool fDeferred);
    // The state in column `value` of the group's enum row; -1 for a group without a row, 0 when
    // the column holds no state (nothing is set), else 1.
    int32_t SetSwitchFromEnum(uint32_t idGroup, int32_t value, bool fDeferred);
    // Sends every dirty parameter and switch.
    void FlushCache();
    // The frame's sending of an ordinary emitter, from its first position: where it is heard
    // from when it moved, its distance parameters, occlusion and aux send.
    void FlushSingle(float dt);
    // The frame's sending of a multi-point or rules emitter: every position, when its first
    // instance's event is a multi-point event of the current rules with a type.
    void FlushMulti(float dt);
    // Whether any instance on it asks for the hero's distance or its closing speed.
    bool FAnyInstanceWants(uint8_t CSoundInstance::*pf) const;

    void AppendPos(CSoundEmitterPos *ppos);
    void UnlinkPos(CSoundEmitterPos *ppos);
    void AppendInstance(CSoundInstance *pinst);
    void UnlinkInstance(CSoundInstance *pinst);

    struct SRtpcEntry
    {
        uint32_t m_id;
        float m_value;
        uint8_t m_fDirty;
    };
    struct SSwitchEntry
    {
        uint32_t m_idGroup;
        uint32_t m_idState;
        uint8_t m_fDirty;
    };

    uint64_t m_gameobj;
    int32_t m_emitterk;
    uint8_t m_fPositionsChanged = 0; // resend all positions of a multi-position emitter
    CSoundEmitterPos *m_pposHead = nullptr;
    CSoundEmitterPos *m_pposTail = nullptr;
    CSoundInstance *m_pinstHead = nullptr;
    CSoundInstance *m_pinstTail = nullptr;
    std::vector<SRtpcEntry> m_aryrtpc;
    std::vector<SSwitchEntry> m_aryswitch;
    uint64_t m_hashAuxLast = ~0ull; // the aux send last given, -1 none
    float m_levelAuxLast = 0.0f;
    CSoundEmitter *m_pemitterNext = nullptr; // the emitter list; null links when not listed
    CSoundEmitter *m_pemitterPrev = nullptr;

private:
    void Update();
    void Free();
    // Whether a map position only the map holds stays: a character's while it lives and is within
    // 6000 of the listener, any other object's.
    bool FKeepMapPosition(const CSoundEmitterPos *ppos) const;

    static CSoundEmitter *s_pemitterHead;
};

// The global emitter on game object "Engine": global parameters are set and reset on it.
extern CSoundEmitter g_soundemitterEngine;

// The instance of any emitter with that playing id; null for 0 or none.
CSoundInstance *InstanceFromPlayingId(uint32_t idPlaying);

// Drops the emitter's cached entry of the parameter (the last entry takes its place) and resets
// the parameter of its game object in the sound engine.
void ResetRtpcOnEmitter(CSoundEmitter *pemitter, uint32_t idRtpc);
// Sets the parameter of the game object in the sound engine at once, past every cache.
void SetGlobalRtpc(uint64_t gameobj, uint32_t idRtpc, float value);
